// Every operation that writes, copies, creates, renames or removes, killed (SIGKILL) at each
// file-layer call it makes in turn: a forked child runs the operation on a fresh small tree and
// the seam kills it before its 1st call, then before its 2nd, and so on until the operation ends
// without reaching the crash point. After every kill the parent checks, with plain POSIX calls:
//   - every file holds its old content or its whole new content, never a part, and nothing the
//     operation must keep (its source, everything outside its target) changed;
//   - what the killed run left beside a file is a private file of the layer's own shape, which no
//     listing shows and `dtesk scan` does not see (its report is the same with and without it);
//   - a second run of the operation, in a fresh process, succeeds and completes the work, with
//     the leftover present; the leftover is ignored, never cleaned: a process writing it right
//     now cannot be told from one that was killed.
// An operation that creates files runs once more on a file system that makes no unnamed files
// (its new files then go through named private files, renamed without replacing), and once more
// on a FUSE mount, whose file system refuses unnamed files itself.
// Where an operation cannot be all or nothing (a clear stopped part-way is part-way, a copied
// tree may lack files), its case states what holds instead: the files that remain are whole.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "cli/dtesk_runner.h"
#include "dtesk/dtesk.h"
#include "dtesk/tables.h"
#include "formats/zaqr/information_file.h"
#include "platform/fs/file_find.h"
#include "reliability/reliability_fixtures.h"
#include "reliability/sweep_support.h"
#include "reliability/tree_snapshot.h"
#include "support/mounted_tree.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

using platform::ScopedCrash;
using platform::ScopedNoUnnamedFiles;

// The packed programs are a few records long.
constexpr int kProgramRecords = 12;

// The snapshot without the layer's private files (checked on their own). A leftover of any other
// name than theirs counts as a change to the tree.
Snapshot WithoutPrivate(const Snapshot& snapshot) {
  Snapshot kept;
  for (const auto& [key, state] : snapshot) {
    if (!IsPrivate(key)) kept.emplace(key, state);
  }
  return kept;
}

Snapshot Visible(const TempTree& tree, std::string_view relative) {
  return WithoutPrivate(TakeSnapshot(tree, relative));
}

std::string ChangedOutside(const TempTree& tree, const Snapshot& before, const char* target) {
  return Difference(Outside(WithoutPrivate(before), target), Outside(Visible(tree, ""), target));
}

// "" when `relative` is missing or holds one of `wholes`, else a note.
std::string Whole(const TempTree& tree, const std::string& relative,
                  const std::vector<std::string>& wholes) {
  if (!tree.Exists(relative)) return "";
  const std::string now = tree.ReadFile(relative);
  for (const std::string& whole : wholes) {
    if (now == whole) return "";
  }
  return relative + " holds " + std::to_string(now.size()) + " bytes of no whole content; ";
}

// Makes `directory` a project that `dtesk scan` reports with a count of its files, so that a file
// left in it that the scan took for one of them would show in the report.
void MarkAsScannedProject(const TempTree& tree, const std::string& directory) {
  tree.WriteFile(directory + "/" + directory + ".RZM", "marker");
}

// One operation under test; a new object for every run.
class CrashCase {
 public:
  virtual ~CrashCase() = default;
  // Builds what the operation works on (plain POSIX calls).
  virtual void Prepare(const TempTree& tree) = 0;
  // The operation, in a child process; TRUE when it succeeded.
  virtual int Run(Handlers& handlers, const TempTree& tree) = 0;
  // After a kill: what broke that must hold ("" when nothing).
  virtual std::string Broken(const TempTree& tree, const Snapshot& before) = 0;
  // After a run to its end: "" when the work is complete, else what is missing.
  virtual std::string Shortfall(const TempTree& tree) = 0;
  // Whether the operation creates a file where no entry was.
  virtual bool CreatesFiles() const = 0;
};

using CaseFactory = std::function<std::unique_ptr<CrashCase>()>;

// ---- writes ----

// The handler's write path of a plain file: open with create-and-write, write, close.
class WritePlainFile : public CrashCase {
 public:
  explicit WritePlainFile(bool exists) : m_exists(exists) {}
  void Prepare(const TempTree& tree) override {
    if (m_exists) tree.WriteFile("PRJ/param.syf", "old");
    tree.WriteFile("PRJ/other.syf", "other");
    MarkAsScannedProject(tree, "PRJ");
  }
  int Run(Handlers& h, const TempTree& tree) override { return WriteParameterFile(h, tree, m_new); }
  // A new file is absent or whole (never an empty or short entry); an old one old or new.
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    std::string broken = Whole(tree, "PRJ/param.syf", {"old", m_new});
    if (m_exists && !tree.Exists("PRJ/param.syf")) broken += "param.syf vanished; ";
    return broken + ChangedOutside(tree, before, "PRJ/param.syf");
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists("PRJ/param.syf") && tree.ReadFile("PRJ/param.syf") == m_new ? ""
                                                                                   : "not written";
  }
  bool CreatesFiles() const override { return !m_exists; }

 private:
  bool m_exists;
  std::string m_new = std::string(5000, 'n');
};

// The write path of a converted file: the close packs the temporary plain copy over the program.
class WriteBackConvertedFile : public CrashCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("PRJ/PROG.cuv", m_old.packed);
    MarkAsScannedProject(tree, "PRJ");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString name = "PROG";
    CString project = tree.Win("PRJ/").c_str();
    VEZTeskCFile* file = nullptr;
    LONG length = -1;
    if (!h.zaqr.OpenExpanded(kConvertingKinds, &file, &length, kWriteBackMode, &name, 5, &project))
      return FALSE;
    const bool written = WriteAll(h.zaqr, file, m_new.plain);
    return h.zaqr.Close(file) && written;
  }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    std::string broken = Whole(tree, "PRJ/PROG.cuv", {m_old.packed, m_new.packed});
    if (!tree.Exists("PRJ/PROG.cuv")) broken += "PROG.cuv vanished; ";
    return broken + ChangedOutside(tree, before, "PRJ/PROG.cuv");
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.ReadFile("PRJ/PROG.cuv") == m_new.packed ? "" : "program not written back";
  }
  bool CreatesFiles() const override { return false; }

 private:
  Program m_old = MakeProgram(1, kProgramRecords);
  Program m_new = MakeProgram(2, kProgramRecords);
};

// What `dtesk pack` does: the plain file is opened through a row without converter, and the
// converter packs it into the program file.
class PackProgram : public CrashCase {
 public:
  explicit PackProgram(bool exists) : m_exists(exists) {}
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("IN/plain.txt", m_new.plain);
    if (m_exists) tree.WriteFile("PRJ/PROG.cuv", m_old.packed);
    MarkAsScannedProject(tree, "PRJ");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString name = "plain.txt";
    CString directory = tree.Win("IN/").c_str();
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    if (!h.zaqr.OpenExpanded(kAsIs, &file, &length, kReadMode, &name, 0, &directory)) return FALSE;
    file->m_nKind = 5;
    file->m_strRealPath = tree.Win("PRJ/PROG.cuv").c_str();
    const int packed = static_cast<VEZTeskRawFileHandler&>(h.zaqr).ConvertersWrite(1, file);
    return h.zaqr.CloseExpanded(file) && packed;
  }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    std::string broken = Whole(tree, "PRJ/PROG.cuv", {m_old.packed, m_new.packed});
    if (m_exists && !tree.Exists("PRJ/PROG.cuv")) broken += "PROG.cuv vanished; ";
    return broken + ChangedOutside(tree, before, "PRJ/PROG.cuv");
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists("PRJ/PROG.cuv") && tree.ReadFile("PRJ/PROG.cuv") == m_new.packed
               ? ""
               : "not packed";
  }
  bool CreatesFiles() const override { return !m_exists; }

 private:
  bool m_exists;
  Program m_old = MakeProgram(3, kProgramRecords);
  Program m_new = MakeProgram(4, kProgramRecords);
};

// ---- copies ----

class CopyOneFile : public CrashCase {
 public:
  explicit CopyOneFile(bool replacing) : m_replacing(replacing) {}
  void Prepare(const TempTree& tree) override {
    BuildSource(tree);
    if (m_replacing) tree.WriteFile("DST/a.txt", "old copy");
    MarkAsScannedProject(tree, "DST");
  }
  int Run(Handlers& h, const TempTree& tree) override { return CopyOneSourceFile(h, tree); }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    std::string broken = Whole(tree, "DST/a.txt", {"old copy", std::string(3000, 'a')});
    if (m_replacing && !tree.Exists("DST/a.txt")) broken += "the old copy vanished; ";
    return broken + ChangedOutside(tree, before, "DST/a.txt");
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists("DST/a.txt") && tree.ReadFile("DST/a.txt") == std::string(3000, 'a')
               ? ""
               : "not copied";
  }
  bool CreatesFiles() const override { return !m_replacing; }

 private:
  bool m_replacing;
};

// The project, copied into an empty directory. A kill part-way
// leaves part of the project: every file there is whole.
class CopyZaqmProject : public CrashCase {
 public:
  void Prepare(const TempTree& tree) override {
    BuildZaqmProject(tree, "P1");
    tree.MakeDir("P2");
    tree.WriteFile("KEEP/k.txt", "keep");
  }
  int Run(Handlers& h, const TempTree& tree) override { return CopyZaqmProjectP1(h, tree); }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    // Every file below the target (its private files apart) is a whole copy of its source.
    return PartialCopies(TakeSnapshot(tree, "P1"), Visible(tree, "P2"), "P2") +
           ChangedOutside(tree, before, "P2");
  }
  std::string Shortfall(const TempTree& tree) override {
    Snapshot expected = Contents(TakeSnapshot(tree, "P1"));
    expected.erase("ZaqmDupFile");
    return Difference(expected, Contents(Visible(tree, "P2")));
  }
  bool CreatesFiles() const override { return true; }
};

// ---- creation and renaming ----

std::string InformationImage(const ZaqrPrjInf& info) {
  const std::vector<BYTE> image = zaqr::InformationFileImage(info, 0, CString());
  return std::string(image.begin(), image.end());
}

// A ZAQR project with its information file. A kill part-way may leave the directories without
// the file: a project directory that no listing or scan takes for a project, which the second
// run completes.
class CreateZaqrProject : public CrashCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("WORK/ZAQR/USR/PLANT1/ZAQR.DAT", InformationImage({1, "Plant", "", 0}));
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("WORK").c_str();
    CString name = "PLANT2";
    return static_cast<VEZTeskRawFileHandler_Abstruct&>(h.zaqr).CreateProjectDir(&path, &name, 2,
                                                                                 &m_info);
  }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    return Whole(tree, kFile, {InformationImage(m_info)}) +
           ChangedOutside(tree, before, "WORK/ZAQR/USR/PLANT2");
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists(kFile) && tree.ReadFile(kFile) == InformationImage(m_info)
               ? ""
               : "information file missing or wrong";
  }
  bool CreatesFiles() const override { return true; }

 private:
  static constexpr const char* kFile = "WORK/ZAQR/USR/PLANT2/ZAQR.DAT";
  ZaqrPrjInf m_info{1, "Plant two", "", 0};
};

void BuildProject(const TempTree& tree) {
  tree.WriteFile("PRJ/a.txt", "a");
  tree.WriteFile("PRJ/ro.txt", "read-only", 0444);
  tree.WriteFile("PRJ/sub/b.txt", "b");
  tree.WriteFile("KEEP/k.txt", "keep");
}

// One rename: the tree is wholly under its old name or wholly under the new one.
class RenameDirectory : public CrashCase {
 public:
  void Prepare(const TempTree& tree) override {
    BuildProject(tree);
    m_contents = TakeSnapshot(tree, "PRJ");
  }
  int Run(Handlers& h, const TempTree& tree) override { return RenameProjectPrj(h, tree); }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    if (!tree.Exists("RENAMED")) return Difference(before, TakeSnapshot(tree, ""));
    return (tree.Exists("PRJ") ? "both names exist; " : "") +
           Difference(m_contents, TakeSnapshot(tree, "RENAMED"));
  }
  std::string Shortfall(const TempTree& tree) override {
    return !tree.Exists("PRJ") && Difference(m_contents, TakeSnapshot(tree, "RENAMED")) == ""
               ? ""
               : "not renamed";
  }
  bool CreatesFiles() const override { return false; }

 private:
  Snapshot m_contents;
};

// ---- clears and deletes ----

// What a clear stopped part-way leaves below `root`: nothing new, and what remains unchanged;
// "" or what broke.
std::string RemainingChanged(const TempTree& tree, const Snapshot& before,
                             const std::string& root) {
  std::string broken = ChangedOutside(tree, before, root.c_str());
  for (const auto& [key, state] : Visible(tree, root)) {
    const auto original = before.find(root + "/" + key);
    if (original == before.end()) {
      broken += root + "/" + key + " appeared; ";
    } else if (state.type == 'f' && state.content != original->second.content) {
      broken += root + "/" + key + " changed; ";
    }
  }
  return broken;
}

// A clear stopped part-way has removed part of the entries: what remains is whole and unchanged.
class ClearTree : public CrashCase {
 public:
  explicit ClearTree(bool remove) : m_delete(remove) {}
  void Prepare(const TempTree& tree) override { BuildProject(tree); }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("PRJ").c_str();
    const S_PrjFileWild* wildcards = nullptr;
    return m_delete ? h.zaqr.DeleteProjectDir(&path, 1, 10, &wildcards)
                    : h.zaqr.ClearDir_File(&path, 1, "", 10);
  }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    return RemainingChanged(tree, before, "PRJ");
  }
  std::string Shortfall(const TempTree& tree) override {
    if (m_delete) return tree.Exists("PRJ") ? "not deleted" : "";
    return tree.Exists("PRJ") && Visible(tree, "PRJ").empty() ? "" : "not cleared";
  }
  bool CreatesFiles() const override { return false; }

 private:
  bool m_delete;
};

// Clearing a ZAQM project along its wildcard table; "notes.txt" is not in the table and stays.
class ClearZaqmProject : public CrashCase {
 public:
  void Prepare(const TempTree& tree) override {
    BuildZaqmProject(tree, "P1");
    tree.WriteFile("P1/Resource/notes.txt", "not in the table");
    tree.WriteFile("KEEP/k.txt", "keep");
  }
  int Run(Handlers& h, const TempTree& tree) override { return ClearZaqmProjectP1(h, tree, false); }
  std::string Broken(const TempTree& tree, const Snapshot& before) override {
    return RemainingChanged(tree, before, "P1") +
           (tree.Exists("P1/Resource/notes.txt") ? "" : "removed a file outside the table; ");
  }
  std::string Shortfall(const TempTree& tree) override {
    const Snapshot expected = {{"Resource", {'d', 0, "", ""}},
                               {"Resource/notes.txt", {'f', 0, "not in the table", ""}}};
    return Difference(expected, Contents(Visible(tree, "P1")));
  }
  bool CreatesFiles() const override { return false; }
};

// ---- the driver ----

// A forked child that runs one body; Finish answers how it ended and what it wrote to the pipe
// end it was given.
struct ChildEnd {
  bool killed = false;  // by SIGKILL
  int exitCode = -1;    // when it exited
  std::string report;
};

class Child {
 public:
  explicit Child(const std::function<int(int reportFd)>& body) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return;
    std::fflush(nullptr);
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(pipeFds[0]);
      ::_exit(body(pipeFds[1]));  // no destructors: the tree belongs to the parent
    }
    ::close(pipeFds[1]);
    m_reportFd = pipeFds[0];
  }
  ~Child() { Finish(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Waits for the child (once); later calls answer the same.
  const ChildEnd& Finish() {
    if (m_reportFd < 0) return m_end;
    char buffer[4096];
    for (ssize_t got; (got = ::read(m_reportFd, buffer, sizeof buffer)) > 0;)
      m_end.report.append(buffer, static_cast<std::size_t>(got));
    ::close(m_reportFd);
    m_reportFd = -1;
    int status = 0;
    if (m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid) {
      m_end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      if (WIFEXITED(status)) m_end.exitCode = WEXITSTATUS(status);
    }
    return m_end;
  }

 private:
  pid_t m_pid = -1;
  int m_reportFd = -1;
  ChildEnd m_end;
};

void Send(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// The directories of the tree, relative ("" for the root).
std::vector<std::string> Directories(const TempTree& tree) {
  std::vector<std::string> directories = {""};
  for (const auto& [key, state] : TakeSnapshot(tree, "")) {
    if (state.type == 'd') directories.push_back(key);
  }
  return directories;
}

// Names a listing through the layer shows in `directory` that are private files; "" when none.
std::string ListedPrivateNames(const TempTree& tree, const std::string& directory) {
  std::string listed;
  CFileFind find;
  const std::string pattern = tree.Win(directory.empty() ? "*" : directory + "/*");
  for (BOOL more = find.FindFile(pattern.c_str()); more;) {
    more = find.FindNextFile();
    const std::string name(find.GetFileName());
    if (name.starts_with(kPrivatePrefix))
      listed += directory + "/" + std::string(kPrivatePrefix) + "* listed; ";
  }
  return listed;
}

// Where the trees lie.
enum class Medium {
  local,  // in memory (tmpfs) where the system has it
  fuse,   // a bindfs mount of such a directory
};

void PrintTo(Medium medium, std::ostream* out) {
  *out << (medium == Medium::local ? "local" : "fuse");
}

class CrashConsistency : public ::testing::TestWithParam<Medium> {
 protected:
  // The trees lie in memory (tmpfs) where the system has it: a killed process leaves the same on
  // any local file system, and an ext4 journal commit per flushed write would make the thousand
  // runs slow. On FUSE they lie in a bindfs mount of such a directory; only the operations that
  // create files run there, as the refusal of unnamed files is what a kill meets there and not on
  // tmpfs.
  void SetUp() override {
    m_savedTmpDir.emplace();
    struct stat status {};
    if (::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) &&
        ::access("/dev/shm", W_OK) == 0)
      UseTmpDir("/dev/shm");
    if (GetParam() == Medium::fuse) {
      std::string whyNot;
      m_mount = MountedTree::Mount(MountKind::kBindfs, whyNot);
      if (!m_mount) GTEST_SKIP() << "no FUSE mount for the crash runs: " << whyNot;
      UseTmpDir(m_mount->Mounted());
    }
  }
  void TearDown() override {
    m_mount.reset();
    m_savedTmpDir.reset();
  }

  // Kills the case at each of its calls in turn; one that creates files once more where the file
  // system makes no unnamed files. On FUSE only the cases that create files run.
  void Exercise(const std::string& label, const CaseFactory& make) {
    const bool createsFiles = make()->CreatesFiles();
    if (GetParam() == Medium::fuse) {
      if (createsFiles) SweepNamedOnly(label + ", on FUSE", make);
      return;
    }
    Sweep(label, make);
    if (createsFiles) {
      const ScopedNoUnnamedFiles namedOnly;  // inherited by every child
      SweepNamedOnly(label + ", no unnamed files", make);
    }
  }

 private:
  static constexpr int kBatch = 8;
  std::optional<SavedTmpDir> m_savedTmpDir;
  std::unique_ptr<MountedTree> m_mount;

  // A sweep where new files take named private files: some kill must leave one, or the sweep
  // did not go the way it is meant to.
  void SweepNamedOnly(const std::string& label, const CaseFactory& make) {
    if (Sweep(label, make) == 0) ADD_FAILURE() << label << ": no kill left a named private file";
  }

  // One run of the case per crash point; returns how many of the states the kills left hold a
  // private file.
  int Sweep(const std::string& label, const CaseFactory& make) {
    // The children put temporary copies (of converted files) in a directory of their own; a
    // killed run's are removed after each batch.
    const TempTree temporaries('V');
    const auto ownTemporaries = [&] { UseTmpDir(temporaries.PosixRoot()); };
    Findings findings;
    std::set<std::string> statesChecked;  // what kills left on disk, private names shortened
    int kills = 0;
    int leftovers = 0;
    bool ended = false;
    for (int first = 1; !ended; first += kBatch) {
      // A batch of crash points runs at once, each on its own tree and drive: a process that
      // used the layer takes milliseconds to end (its inotify watches), mostly waiting.
      std::vector<std::unique_ptr<Attempt>> batch;
      for (int i = 0; i < kBatch; ++i) {
        auto attempt = std::make_unique<Attempt>(make(), static_cast<char>('H' + i), first + i);
        Attempt& a = *attempt;
        a.crashCase->Prepare(a.tree);
        a.before = TakeSnapshot(a.tree, "");
        a.child.emplace([&a, &ownTemporaries](int) {
          ownTemporaries();
          Handlers handlers;
          ScopedCrash crash(a.nth);
          return a.crashCase->Run(handlers, a.tree) ? 0 : 1;
        });
        batch.push_back(std::move(attempt));
      }
      for (const std::unique_ptr<Attempt>& attempt : batch) {
        const ChildEnd& crashed = attempt->child->Finish();
        if (ended) continue;
        const std::string point = "killed before call " + std::to_string(attempt->nth);
        const auto note = [&](const std::string& problem) { findings.Note(problem, point); };
        CrashCase& c = *attempt->crashCase;
        const TempTree& tree = attempt->tree;
        if (!crashed.killed) {
          ended = true;
          const bool succeeded = crashed.exitCode == 0;
          findings.NoteUnreached("a crash", succeeded, succeeded ? c.Shortfall(tree) : "", point);
          continue;
        }
        ++kills;
        if (const std::string broken = c.Broken(tree, attempt->before); !broken.empty())
          note("after the kill: " + broken);
        // Kills at different calls often leave the same state: each is checked once.
        if (!statesChecked.insert(StateKey(tree)).second) continue;
        if (HasPrivateFiles(tree)) {
          ++leftovers;
          if (const std::string seen = ScanSeesLeftovers(tree); !seen.empty())
            note("scan: " + seen);
        }
        // A fresh process lists every directory, then runs the operation again to its end.
        Child rerun([&](int reportFd) {
          std::string listed;
          for (const std::string& directory : Directories(tree))
            listed += ListedPrivateNames(tree, directory);
          Send(reportFd, listed);
          ownTemporaries();
          Handlers handlers;
          return c.Run(handlers, tree) ? 0 : 1;
        });
        const ChildEnd& rerunEnd = rerun.Finish();
        if (!rerunEnd.report.empty()) note("a listing shows a private file: " + rerunEnd.report);
        if (rerunEnd.exitCode != 0) {
          note("the second run fails");
        } else if (const std::string missing = c.Shortfall(tree); !missing.empty()) {
          note("the second run leaves it incomplete: " + missing);
        }
      }
      RemoveTemporaries(temporaries);
      if (first > 2000) {
        findings.Note("does not end", "after 2000 calls");
        break;
      }
    }
    if (kills == 0) findings.Note("never killed", "at call 1");
    findings.Report(label);
    return leftovers;
  }

  // One crash point: the case, its tree and the child that runs it.
  struct Attempt {
    Attempt(std::unique_ptr<CrashCase> made, char drive, int call)
        : crashCase(std::move(made)), tree(drive), nth(call) {}
    std::unique_ptr<CrashCase> crashCase;
    TempTree tree;
    int nth;
    Snapshot before;
    std::optional<Child> child;  // in place, so a child never holds the only pointer to it
  };

  static bool HasPrivateFiles(const TempTree& tree) {
    for (const auto& [key, state] : TakeSnapshot(tree, "")) {
      if (IsPrivate(key)) return true;
    }
    return false;
  }

  // The tree's entries and contents, a private file's random name cut to its prefix.
  static std::string StateKey(const TempTree& tree) {
    std::string key;
    for (const auto& [path, state] : TakeSnapshot(tree, "")) {
      const std::size_t cut =
          IsPrivate(path) ? path.rfind(kPrivatePrefix) + kPrivatePrefix.size() : path.size();
      key += path.substr(0, cut) + '\0' + state.type + std::to_string(state.mode) + '\0' +
             state.dos_attributes + '\0' + state.content + '\0';
    }
    return key;
  }

  // Runs `dtesk scan` over the tree with the private files in place and with them moved away;
  // "" when both reports are the same and neither names a private file.
  static std::string ScanSeesLeftovers(const TempTree& tree) {
    const std::vector<std::string> args = {"scan", tree.PosixRoot(), "--json"};
    const cli::testing::RunResult with = cli::testing::RunDtesk(args);
    const TempTree aside('U');
    std::vector<std::pair<std::string, std::string>> moved;
    for (const auto& [key, state] : TakeSnapshot(tree, "")) {
      if (!IsPrivate(key)) continue;
      const std::string away = aside.Posix(std::to_string(moved.size()));
      if (::rename(tree.Posix(key).c_str(), away.c_str()) == 0) moved.emplace_back(away, key);
    }
    const cli::testing::RunResult without = cli::testing::RunDtesk(args);
    for (const auto& [away, key] : moved) ::rename(away.c_str(), tree.Posix(key).c_str());
    if (with.status != 0) return "fails with a private file present: " + with.err;
    if (with.out.find(kPrivatePrefix) != std::string::npos) return "names a private file";
    return with.out == without.out ? "" : "reports differently with a private file present";
  }
};

TEST_P(CrashConsistency, Writes) {
  Exercise("write an existing plain file", [] { return std::make_unique<WritePlainFile>(true); });
  Exercise("write a new plain file", [] { return std::make_unique<WritePlainFile>(false); });
  Exercise("write back a converted file",
           [] { return std::make_unique<WriteBackConvertedFile>(); });
  Exercise("pack over a program file", [] { return std::make_unique<PackProgram>(true); });
  Exercise("pack into a new program file", [] { return std::make_unique<PackProgram>(false); });
}

TEST_P(CrashConsistency, Copies) {
  Exercise("CopyFileA over an old copy", [] { return std::make_unique<CopyOneFile>(true); });
  Exercise("CopyFileA to a new name", [] { return std::make_unique<CopyOneFile>(false); });
  Exercise("CopyProjectDir of a ZAQM project", [] { return std::make_unique<CopyZaqmProject>(); });
}

TEST_P(CrashConsistency, CreationAndRenaming) {
  Exercise("ZAQR project creation", [] { return std::make_unique<CreateZaqrProject>(); });
  Exercise("RenameProjectDir", [] { return std::make_unique<RenameDirectory>(); });
}

TEST_P(CrashConsistency, ClearsAndDeletes) {
  if (GetParam() == Medium::fuse) GTEST_SKIP() << "clears and deletes create no files";
  Exercise("ClearDir_File", [] { return std::make_unique<ClearTree>(false); });
  Exercise("DeleteProjectDir", [] { return std::make_unique<ClearTree>(true); });
  Exercise("ClearProjectDir of a ZAQM project",
           [] { return std::make_unique<ClearZaqmProject>(); });
}

INSTANTIATE_TEST_SUITE_P(Media, CrashConsistency, ::testing::Values(Medium::local, Medium::fuse),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace dtesk::test
