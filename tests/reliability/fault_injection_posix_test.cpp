// Every operation that creates, writes, renames or removes, run with each file-layer call it makes
// failing in turn: for each kind of call, for ENOSPC, EIO and EACCES, the 1st call fails, then the
// 2nd, and so on until the operation no longer reaches the failing call. In every run:
//   - a FALSE comes with the failure recorded as the operation records it, naming the injected
//     error; a TRUE means the work is complete, or falls short only in a way listed below as one
//     the operation ignores by design;
//   - no exception leaves the operation, except the one a close of a file may throw;
//   - nothing is lost: the source of a copy, everything outside the target of a clear, and the
//     program file of a failed write-back stay byte for byte as they were;
//   - every write is all or nothing: a file written, copied or created holds its old content (or
//     does not exist, when it did not) or the whole new content, never a part;
//   - no temporary copy is left behind, nor a write's private file (unless the failing call is
//     the removal of that very file), and LeakSanitizer (asan build) finds no leak.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dtesk/dtesk.h"
#include "dtesk/tables.h"
#include "dtesk/zaqm_file_handler.h"
#include "formats/common/program_header.h"
#include "formats/zaqe/config_image.h"
#include "formats/zaqr/information_file.h"
#include "reliability/reliability_fixtures.h"
#include "reliability/sweep_support.h"
#include "reliability/tree_snapshot.h"
#include "support/temp_tree.h"
#include "support/thrown_error.h"

namespace dtesk::test {
namespace {

using platform::FaultKind;
using platform::ScopedFault;
using platform::ScopedNoUnnamedFiles;

constexpr FaultKind kFaultKinds[] = {
    FaultKind::open,  FaultKind::read,   FaultKind::write,   FaultKind::flush,
    FaultKind::close, FaultKind::stat,   FaultKind::readdir, FaultKind::mkdir,
    FaultKind::rmdir, FaultKind::unlink, FaultKind::link,    FaultKind::rename,
    FaultKind::chmod, FaultKind::utimes, FaultKind::xattr,   FaultKind::lock,
};
const char* const kFaultKindNames[] = {"open",    "read",   "write", "flush",  "close", "stat",
                                       "readdir", "mkdir",  "rmdir", "unlink", "link",  "rename",
                                       "chmod",   "utimes", "xattr", "lock"};

struct InjectedError {
  int error;
  const char* name;
  LONG windowsError;  // what the layer reports for it
};
constexpr InjectedError kErrors[] = {
    {ENOSPC, "ENOSPC", 112}, {EIO, "EIO", 1117}, {EACCES, "EACCES", 5}};

// Records of many lengths, so that the converters make several reads and writes.
constexpr int kProgramRecords = 300;

// One operation under test. A new object is made for every run.
class FaultCase {
 public:
  virtual ~FaultCase() = default;
  // Builds what the operation works on (plain POSIX calls, no fault active).
  virtual void Prepare(const TempTree& tree) = 0;
  // Runs before the fault scope opens (opening a file whose close is the operation, say).
  virtual void Before(Handlers&, const TempTree&) {}
  // The operation itself, with the fault active.
  virtual int Run(Handlers& handlers, const TempTree& tree) = 0;
  // Runs after the fault scope has closed: closes what the operation left open, and so on.
  virtual void After(Handlers&, const TempTree&) {}
  // After a TRUE: "" when the work is complete, else what is missing.
  virtual std::string Shortfall(const TempTree& tree) = 0;
  // After every run: what was lost that the operation must keep ("" when nothing).
  virtual std::string Loss(const TempTree& tree, const Snapshot& before) = 0;
  // After a FALSE: whether the record is of the kind this operation makes.
  virtual bool ExpectedRecord(const VEZTeskFailure& failure) {
    return failure.type == VEZTeskErrorHandler::fileError && failure.kind == 0;
  }
  // After a FALSE whose recorded OS error is not the injected one: "" when that is a mistake, else
  // why the operation, by design, goes on to a failure of its own.
  virtual std::string Consequence(const VEZTeskFailure&) { return ""; }
  // Shortfalls that a TRUE may leave by design, with the reason.
  virtual std::map<std::string, std::string> Tolerated() { return {}; }
  // Whether the operation may end with the exception that a close of a file throws.
  virtual bool MayThrowFromClose() { return false; }
};

using CaseFactory = std::function<std::unique_ptr<FaultCase>()>;

// Reads to the end; FALSE when a read fails.
BOOL ReadAll(Handlers& handlers, VEZTeskCFile* file, std::string* content) {
  unsigned char buffer[700];
  for (LONG got = 1; got > 0;) {
    if (!handlers.zaqr.Read(file, buffer, sizeof buffer, &got)) return FALSE;
    content->append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(got));
  }
  return TRUE;
}

// ---- file access ----

// Reading a plain file: open, read to the end, close.
class ReadPlainFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("PRJ/param.syf", std::string(3000, 'p'));
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString name = "param";
    CString project = tree.Win("PRJ/").c_str();
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    if (!h.zaqr.Open(&file, &length, kReadMode, &name, 1, &project)) return FALSE;
    m_file = file;
    return ReadAll(h, file, &m_read);
  }
  void After(Handlers& h, const TempTree&) override {
    if (m_file != nullptr) {
      EXPECT_TRUE(h.zaqr.Close(m_file));
    }
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return f.type == VEZTeskErrorHandler::fileError && f.kind == 1;
  }
  std::string Shortfall(const TempTree&) override {
    return m_read == std::string(3000, 'p') ? "" : "content read differs";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return Difference(before, TakeSnapshot(tree, ""));
  }

 private:
  std::string m_read;
  VEZTeskCFile* m_file = nullptr;
};

// Writing a plain file: open with create-and-write, write, close.
class WritePlainFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("PRJ/param.syf", "old");
    tree.WriteFile("PRJ/other.syf", "other");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    return WriteParameterFile(h, tree, std::string(5000, 'n'));
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return f.type == VEZTeskErrorHandler::fileError && f.kind == 1;
  }
  bool MayThrowFromClose() override { return true; }
  std::string Shortfall(const TempTree& tree) override {
    return tree.ReadFile("PRJ/param.syf") == std::string(5000, 'n') ? "" : "file not written";
  }
  // The file holds its old content or the whole new one; nothing else may change.
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    const std::string now = tree.ReadFile("PRJ/param.syf");
    const std::string partial =
        now == "old" || now == std::string(5000, 'n') ? "" : "param.syf holds part of a write; ";
    return partial + Difference(Outside(before, "PRJ/param.syf"),
                                Outside(TakeSnapshot(tree, ""), "PRJ/param.syf"));
  }
};

// What `dtesk unpack -o` does: the plain file is opened for writing through a row without
// converter, the converter unpacks the program into it, and a failed unpacking drops what was
// written before the close. The plain file holds what it held, or the whole plain form.
class UnpackToPlainFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("PRJ/PROG.cuv", m_program.packed);
    tree.WriteFile("OUT/plain.txt", "precious");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString name = "plain.txt";
    CString directory = tree.Win("OUT/").c_str();
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    if (!h.zaqr.OpenExpanded(kAsIs, &file, &length, kWriteBackMode, &name, 0, &directory))
      return FALSE;
    file->m_nKind = 5;
    file->m_strRealPath = tree.Win("PRJ/PROG.cuv").c_str();
    const int unpacked = static_cast<VEZTeskRawFileHandler&>(h.zaqr).ConvertersRead(1, file);
    if (!unpacked) file->Abort();
    return h.zaqr.CloseExpanded(file) && unpacked;
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return f.type == VEZTeskErrorHandler::fileError && (f.kind == 5 || f.kind == 93 || f.kind == 0);
  }
  bool MayThrowFromClose() override { return true; }
  std::string Shortfall(const TempTree& tree) override {
    return tree.ReadFile("OUT/plain.txt") == m_program.plain ? "" : "plain file differs";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    const std::string now = tree.ReadFile("OUT/plain.txt");
    const std::string partial = now == "precious" || now == m_program.plain
                                    ? ""
                                    : "plain file holds part of the unpacking; ";
    return partial + Difference(Outside(before, "OUT/plain.txt"),
                                Outside(TakeSnapshot(tree, ""), "OUT/plain.txt"));
  }

 private:
  Program m_program = MakeProgram(4, kProgramRecords);
};

// Reading a converted file: the real file is unpacked into a temporary copy at the open.
class ReadConvertedFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override { tree.WriteFile("PRJ/PROG.cuv", m_program.packed); }
  int Run(Handlers& h, const TempTree& tree) override {
    CString name = "PROG";
    CString project = tree.Win("PRJ/").c_str();
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    if (!h.zaqr.OpenExpanded(kConvertingKinds, &file, &length, kReadMode, &name, 5, &project)) {
      EXPECT_EQ(file, nullptr);
      return FALSE;
    }
    m_file = file;
    EXPECT_EQ(length, static_cast<LONG>(m_program.plain.size()));
    return ReadAll(h, file, &m_read);
  }
  void After(Handlers& h, const TempTree&) override {
    if (m_file != nullptr) {
      EXPECT_TRUE(h.zaqr.Close(m_file));
    }
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return f.type == VEZTeskErrorHandler::fileError && (f.kind == 5 || f.kind == 93);
  }
  std::string Shortfall(const TempTree&) override {
    return m_read == m_program.plain ? "" : "plain form read differs";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return Difference(before, TakeSnapshot(tree, ""));
  }

 private:
  Program m_program = MakeProgram(1, kProgramRecords);
  std::string m_read;
  VEZTeskCFile* m_file = nullptr;
};

// Closing a converted file opened for reading: the temporary copy is closed and removed. A close
// or removal that fails throws to the caller; the object then stays with the handler, which
// destroys it (the copy stays on the disk).
class CloseConvertedFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override { tree.WriteFile("PRJ/PROG.cuv", m_program.packed); }
  void Before(Handlers& h, const TempTree& tree) override {
    CString name = "PROG";
    CString project = tree.Win("PRJ/").c_str();
    LONG length = 0;
    ASSERT_TRUE(
        h.zaqr.OpenExpanded(kConvertingKinds, &m_file, &length, kReadMode, &name, 5, &project));
  }
  int Run(Handlers& h, const TempTree&) override { return h.zaqr.Close(m_file); }
  bool MayThrowFromClose() override { return true; }
  std::string Shortfall(const TempTree&) override { return ""; }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return Difference(before, TakeSnapshot(tree, ""));
  }

 private:
  Program m_program = MakeProgram(3, kProgramRecords);
  VEZTeskCFile* m_file = nullptr;
};

// Writing a converted file back: the close packs the temporary copy over the real file. A failed
// write-back leaves the file open; closing it again without a fault must then succeed.
class WriteBackConvertedFile : public FaultCase {
 public:
  explicit WriteBackConvertedFile(bool hardLinked) : m_hardLinked(hardLinked) {}
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("PRJ/PROG.cuv", m_old.packed);
    if (m_hardLinked) {
      ASSERT_EQ(::link(tree.Posix("PRJ/PROG.cuv").c_str(), tree.Posix("LINKED.cuv").c_str()), 0);
    }
  }
  void Before(Handlers& h, const TempTree& tree) override {
    CString name = "PROG";
    CString project = tree.Win("PRJ/").c_str();
    LONG length = -1;
    ASSERT_TRUE(h.zaqr.OpenExpanded(kConvertingKinds, &m_file, &length, kWriteBackMode, &name, 5,
                                    &project));
    ASSERT_TRUE(WriteAll(h.zaqr, m_file, m_new.plain));
  }
  int Run(Handlers& h, const TempTree&) override {
    try {
      const int result = h.zaqr.Close(m_file);
      if (result) m_file = nullptr;
      return result;
    } catch (CFileException*) {
      m_closeThrew = true;  // the object stays with the handler, which destroys it
      throw;
    }
  }
  void After(Handlers& h, const TempTree& tree) override {
    if (m_file == nullptr || m_closeThrew) return;
    // Still open after a failed write-back: a second close writes it whole.
    EXPECT_TRUE(h.zaqr.Close(m_file));
    EXPECT_TRUE(tree.ReadFile("PRJ/PROG.cuv") == m_new.packed);
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return f.type == VEZTeskErrorHandler::fileError && (f.kind == 5 || f.kind == 93);
  }
  bool MayThrowFromClose() override { return true; }
  std::string Shortfall(const TempTree& tree) override {
    return tree.ReadFile("PRJ/PROG.cuv") == m_new.packed ? "" : "packed file differs";
  }
  // A close that throws after the write-back leaves the new file; any other failure the old one.
  std::string Loss(const TempTree& tree, const Snapshot&) override {
    if (m_file == nullptr) return "";
    const std::string now = tree.ReadFile("PRJ/PROG.cuv");
    const bool whole = now == m_old.packed || (m_closeThrew && now == m_new.packed);
    m_lossAfterFailure = whole ? "" : "program file changed by a failed write-back";
    return m_hardLinked ? "" : m_lossAfterFailure;
  }

 private:
  bool m_hardLinked;
  Program m_old = MakeProgram(1, kProgramRecords);
  Program m_new = MakeProgram(2, kProgramRecords);
  VEZTeskCFile* m_file = nullptr;
  bool m_closeThrew = false;
  std::string m_lossAfterFailure;
};

// ---- copies ----

// Creating a directory of the target is not checked: the copy into it then finds it missing (3).
std::string CopyConsequence(const VEZTeskFailure& f, const char* target) {
  const std::string name(f.fileName);
  return f.osError == 3 && name.starts_with(std::string("T:\\") + target + "\\")
             ? "a target directory that could not be made is missing"
             : "";
}

// The copies' source, a level deeper.
void BuildDeeperSource(const TempTree& tree) {
  BuildSource(tree);
  tree.WriteFile("SRC/sub/deep/d.txt", "dee");
}

// Every file the copy made in `target`, private files included, is a whole copy of its source (a
// failed copy leaves no part of a file beside the complete ones); "" or what is partial.
std::string PartialCopies(const TempTree& tree, const char* source, const char* target) {
  return test::PartialCopies(TakeSnapshot(tree, source), TakeSnapshot(tree, target), target);
}

class CopyOneFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override { BuildDeeperSource(tree); }
  int Run(Handlers& h, const TempTree& tree) override { return CopyOneSourceFile(h, tree); }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists("DST/a.txt") && tree.ReadFile("DST/a.txt") == std::string(3000, 'a')
               ? ""
               : "copy missing or different";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return PartialCopies(tree, "SRC", "DST") +
           Difference(Outside(before, "DST"), Outside(TakeSnapshot(tree, ""), "DST"));
  }
};

class CopyTree : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override { BuildDeeperSource(tree); }
  int Run(Handlers& h, const TempTree& tree) override {
    CString source = tree.Win("SRC").c_str();
    CString target = tree.Win("DST").c_str();
    return h.zaqr.CopyDir_File(&source, &target, 1, "", 10, 0);
  }
  std::string Consequence(const VEZTeskFailure& f) override { return CopyConsequence(f, "DST"); }

  std::string Shortfall(const TempTree& tree) override {
    return Difference(Contents(TakeSnapshot(tree, "SRC")), Contents(TakeSnapshot(tree, "DST")));
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return PartialCopies(tree, "SRC", "DST") +
           Difference(Outside(before, "DST"), Outside(TakeSnapshot(tree, ""), "DST"));
  }
};

// The ZAQM project with its optional level "Kuz" and a second program unit.
void BuildFullZaqmProject(const TempTree& tree, const std::string& root) {
  BuildZaqmProject(tree, root);
  tree.WriteFile(root + "/Kuz/Zaqm.xiz", "xiz");
  tree.WriteFile(root + "/Kuz/01.kuz", "kuz one");
  tree.WriteFile(root + "/Resource/Pou/Body/Sub1.jaz", "sub one");
}

class CopyZaqmProject : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    BuildFullZaqmProject(tree, "P1");
    tree.MakeDir("P2");
    tree.WriteFile("KEEP/k.txt", "keep");
  }
  int Run(Handlers& h, const TempTree& tree) override { return CopyZaqmProjectP1(h, tree); }
  std::string Consequence(const VEZTeskFailure& f) override { return CopyConsequence(f, "P2"); }

  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return FaultCase::ExpectedRecord(f) ||
           (f.type == VEZTeskErrorHandler::generalError && f.code == 261);
  }
  std::string Shortfall(const TempTree& tree) override {
    Snapshot expected = Contents(TakeSnapshot(tree, "P1"));
    expected.erase("ZaqmDupFile");
    Snapshot copied = Contents(TakeSnapshot(tree, "P2"));
    if (Difference(Outside(expected, "Kuz"), Outside(copied, "Kuz")) != "")
      return "project copied incompletely";
    return Difference(expected, copied) == "" ? "" : "optional level incomplete";
  }
  std::map<std::string, std::string> Tolerated() override {
    return {{"optional level incomplete",
             "failures inside a level that a project need not have are ignored, and the level is "
             "removed again if it stayed empty"}};
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return PartialCopies(tree, "P1", "P2") +
           Difference(Outside(before, "P2"), Outside(TakeSnapshot(tree, ""), "P2"));
  }
};

// ---- clears and deletes ----

// A directory to clear, a link in it that leads out of it, and things beside it that must stay.
void BuildClearTarget(const TempTree& tree) {
  tree.WriteFile("PRJ/a.txt", "a");
  tree.WriteFile("PRJ/ro.txt", "read-only", 0444);
  tree.WriteFile("PRJ/sub/b.txt", "b");
  tree.WriteFile("PRJ/sub/deep/c.txt", "c");
  // What the links lead to is read-only, so that making it writable through a link shows too.
  tree.WriteFile("KEEP/k.txt", "keep", 0444);
  tree.WriteFile("KEEP/dir/k2.txt", "keep too", 0444);
  tree.Chmod("KEEP/dir", 0555);
  tree.Chmod("KEEP", 0555);
  ASSERT_EQ(::symlink(tree.Posix("KEEP").c_str(), tree.Posix("PRJ/outlink").c_str()), 0);
  ASSERT_EQ(::symlink(tree.Posix("KEEP/k.txt").c_str(), tree.Posix("PRJ/sub/filelink").c_str()), 0);
}

// Making an entry writable before its removal is not checked: the read-only file then refuses its
// removal (5). A link whose kind could not be read is removed as a directory, which fails (267),
// or as a file, which fails (5); either way it, and what it leads to, stays.
std::string ClearConsequence(const VEZTeskFailure& f) {
  const std::string name(f.fileName);
  if (f.osError == 5 && name.ends_with("\\ro.txt")) return "read-only file not made writable";
  if ((f.osError == 5 || f.osError == 267) && name.ends_with("\\outlink"))
    return "link taken for what it leads to";
  return "";
}

std::string LossOutside(const TempTree& tree, const Snapshot& before, const char* target) {
  return Difference(Outside(before, target), Outside(TakeSnapshot(tree, ""), target));
}

class ClearTree : public FaultCase {
 public:
  explicit ClearTree(LONG scope) : m_scope(scope) {}
  void Prepare(const TempTree& tree) override {
    BuildClearTarget(tree);
    m_subBefore = TakeSnapshot(tree, "PRJ/sub");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("PRJ").c_str();
    return h.zaqr.ClearDir_File(&path, m_scope, "", 10);
  }
  std::string Consequence(const VEZTeskFailure& f) override { return ClearConsequence(f); }

  std::string Shortfall(const TempTree& tree) override {
    if (m_scope == 1) return tree.List("PRJ").empty() ? "" : "entries left";
    const std::vector<std::string> left = tree.List("PRJ");
    const std::vector<std::string> dirs = {"outlink", "sub"};
    return left == dirs ? "" : "files left";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    std::string loss = LossOutside(tree, before, "PRJ");
    if (m_scope == 2) loss += Difference(m_subBefore, TakeSnapshot(tree, "PRJ/sub"));
    return loss;
  }

 private:
  LONG m_scope;
  Snapshot m_subBefore;
};

class DeleteTree : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override { BuildClearTarget(tree); }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("PRJ").c_str();
    const S_PrjFileWild* wildcards = nullptr;
    return h.zaqr.DeleteProjectDir(&path, 1, 10, &wildcards);
  }
  std::string Consequence(const VEZTeskFailure& f) override { return ClearConsequence(f); }

  std::string Shortfall(const TempTree& tree) override {
    if (!tree.Exists("PRJ")) return "";
    return tree.List("PRJ").empty() ? "emptied directory stays" : "entries left";
  }
  std::map<std::string, std::string> Tolerated() override {
    return {{"emptied directory stays",
             "the removal of the emptied directory is not checked, as for a directory that still "
             "holds what the delete does not know"}};
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return LossOutside(tree, before, "PRJ");
  }
};

// Clearing or deleting a ZAQM project along its wildcard table; "notes.txt" is not in the table.
class ClearZaqmProject : public FaultCase {
 public:
  explicit ClearZaqmProject(bool remove) : m_delete(remove) {}
  void Prepare(const TempTree& tree) override {
    BuildFullZaqmProject(tree, "P1");
    tree.WriteFile("P1/Resource/notes.txt", "not in the table");
    tree.WriteFile("KEEP/k.txt", "keep");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    return ClearZaqmProjectP1(h, tree, m_delete);
  }
  std::string Shortfall(const TempTree& tree) override {
    const Snapshot left = TakeSnapshot(tree, "P1");
    const Snapshot expected = {{"Resource", {'d', 0, "", ""}},
                               {"Resource/notes.txt", {'f', 0, "not in the table", ""}}};
    if (Difference(expected, Contents(left)) == "") return "";
    for (const auto& [key, state] : left) {
      if (state.type == 'f' && key.find('/') == std::string::npos) return "top-level file left";
    }
    return "a level not wholly cleared";
  }
  std::map<std::string, std::string> Tolerated() override {
    return {{"a level not wholly cleared",
             "a level's result is not consulted, and an emptied level that cannot be removed "
             "stays, as one that still holds a file outside the table does"}};
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    std::string loss = LossOutside(tree, before, "P1");
    if (!tree.Exists("P1/Resource/notes.txt")) loss += "removed a file outside the table; ";
    return loss;
  }

 private:
  bool m_delete;
};

// ---- creation and renaming ----

class CreateDirectories : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override { tree.WriteFile("WORK/old.txt", "old"); }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("WORK/A/B").c_str();
    CString name = "PRJ";
    VEZTeskRawFileHandler& engine = h.zaqr;
    return engine.VEZTeskRawFileHandler::CreateProjectDir(&path, &name, 3, nullptr);
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return FaultCase::ExpectedRecord(f) ||
           (f.type == VEZTeskErrorHandler::generalError && f.code == 1039);
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists("WORK/A/B/PRJ") ? "" : "directory missing";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return LossOutside(tree, before, "WORK/A");
  }
};

// A ZAQR project and a sub-project with their information files.
class CreateZaqrProject : public FaultCase {
 public:
  explicit CreateZaqrProject(bool sub) : m_sub(sub) {}
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("WORK/ZAQR/USR/PLANT1/ZAQR.DAT", Image({1, "Plant", "", 0}));
    tree.WriteFile("WORK/old.txt", "old");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win(m_sub ? "WORK/ZAQR/USR/PLANT1" : "WORK").c_str();
    CString name = m_sub ? "CPU1" : "PLANT2";
    return static_cast<VEZTeskRawFileHandler_Abstruct&>(h.zaqr).CreateProjectDir(&path, &name, 2,
                                                                                 &m_info);
  }
  // A parent whose information file cannot be read is no project: a sub-project is then refused
  // with 259 (the read failure was recorded first).
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return FaultCase::ExpectedRecord(f) || (f.type == VEZTeskErrorHandler::generalError &&
                                            (f.code == 1039 || f.code == 518 || f.code == 259));
  }
  std::string Shortfall(const TempTree& tree) override {
    const std::string file =
        m_sub ? "WORK/ZAQR/USR/PLANT1/CPU1/ZAQ.DAT" : "WORK/ZAQR/USR/PLANT2/ZAQR.DAT";
    return tree.Exists(file) && tree.ReadFile(file) == Image(m_info)
               ? ""
               : "information file missing or wrong";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    const std::string file =
        m_sub ? "WORK/ZAQR/USR/PLANT1/CPU1/ZAQ.DAT" : "WORK/ZAQR/USR/PLANT2/ZAQR.DAT";
    const std::string partial = !tree.Exists(file) || tree.ReadFile(file) == Image(m_info)
                                    ? ""
                                    : "an information file that is not whole; ";
    return partial +
           LossOutside(tree, before, m_sub ? "WORK/ZAQR/USR/PLANT1/CPU1" : "WORK/ZAQR/USR/PLANT2");
  }

 private:
  static std::string Image(const ZaqrPrjInf& info) {
    const WORD code = info.wPrjLevel == 2 ? 0x0013 : 0;
    CString name;
    if (info.wPrjLevel == 2)
      dtesk::common::NameRForHostCode(VEZTeskZAQRFileHandler::m_ZaqrCpuTypeInfo, info.wCpuType,
                                      &name);
    const std::vector<BYTE> image = zaqr::InformationFileImage(info, code, name);
    return std::string(image.begin(), image.end());
  }
  bool m_sub;
  ZaqrPrjInf m_info = m_sub ? ZaqrPrjInf{2, "Cell", "", 0x0022} : ZaqrPrjInf{1, "Plant two", "", 0};
};

// A ZAQE sub-project of a motion controller: "ZAQE.CNF" and "HOBT.CNF".
class CreateZaqeSubProject : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.MakeDir("tools/zaq/usr/P1");
    tree.WriteFile("tools/zaq/usr/P1/keep.txt", "keep");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("tools/zaq/usr/P1").c_str();
    CString name = "S1";
    return static_cast<VEZTeskRawFileHandler_Abstruct&>(h.zaqe).CreateProjectDir(&path, &name, 2,
                                                                                 &m_info);
  }
  // A parent whose information file cannot be read is no project: a sub-project is then refused
  // with 259 (the read failure was recorded first).
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return FaultCase::ExpectedRecord(f) || (f.type == VEZTeskErrorHandler::generalError &&
                                            (f.code == 1039 || f.code == 518 || f.code == 259));
  }
  std::string Shortfall(const TempTree& tree) override {
    const std::string cnf = zaqe::ComposeSubProjectCnf({"E2 ", "20", "XE "}, "Axis line", "Second");
    const bool cnfRight = tree.Exists("tools/zaq/usr/P1/S1/ZAQE.CNF") &&
                          tree.ReadFile("tools/zaq/usr/P1/S1/ZAQE.CNF") == cnf;
    const bool motionRight = tree.Exists("tools/zaq/usr/P1/S1/HOBT.CNF") &&
                             tree.ReadFile("tools/zaq/usr/P1/S1/HOBT.CNF") ==
                                 VEZTeskZAQEFileHandler::m_ZaqeMotionDataInfo[3].lpszConfigText;
    return cnfRight && motionRight ? "" : "configuration files missing or wrong";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    const std::string cnf = zaqe::ComposeSubProjectCnf({"E2 ", "20", "XE "}, "Axis line", "Second");
    const std::string motion = VEZTeskZAQEFileHandler::m_ZaqeMotionDataInfo[3].lpszConfigText;
    std::string partial;
    for (const auto& [file, whole] :
         {std::pair{std::string("ZAQE.CNF"), cnf}, std::pair{std::string("HOBT.CNF"), motion}}) {
      const std::string path = "tools/zaq/usr/P1/S1/" + file;
      if (tree.Exists(path) && tree.ReadFile(path) != whole) partial += file + " is not whole; ";
    }
    return partial + LossOutside(tree, before, "tools/zaq/usr/P1/S1");
  }

 private:
  ZaqePrjInf m_info{2, "Axis line", "Second", "", 21};
};

class RenameDirectory : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    BuildClearTarget(tree);
    m_contents = TakeSnapshot(tree, "PRJ");
  }
  int Run(Handlers& h, const TempTree& tree) override { return RenameProjectPrj(h, tree); }
  std::string Shortfall(const TempTree& tree) override {
    return !tree.Exists("PRJ") && Difference(m_contents, TakeSnapshot(tree, "RENAMED")) == ""
               ? ""
               : "not renamed";
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    if (tree.Exists("RENAMED")) return "";
    return Difference(before, TakeSnapshot(tree, ""));
  }

 private:
  Snapshot m_contents;
};

// The attribute walk of a ZAQE sub-project removes a malformed "HOBT.CNF".
class ReadMalformedMotionFile : public FaultCase {
 public:
  void Prepare(const TempTree& tree) override {
    tree.WriteFile("tools/zaq/usr/P1/S1/ZAQE.CNF",
                   zaqe::ComposeSubProjectCnf({"G10", "30", "XG2"}, "Sub", ""));
    tree.WriteFile("tools/zaq/usr/P1/S1/HOBT.CNF", "OS=first\nCPU=late\n");
  }
  int Run(Handlers& h, const TempTree& tree) override {
    CString path = tree.Win("tools/zaq/usr/P1/S1").c_str();
    LONG pathKind = 0;
    CTime modified;
    CString leaf, cpuName, project, sub, projectTitle, subTitle, extra;
    USHORT cpuType = 0;
    return h.zaqe.GetProjectAttr(&path, &pathKind, &modified, &leaf, &cpuType, &cpuName, &project,
                                 &sub, &projectTitle, &subTitle, &extra);
  }
  bool ExpectedRecord(const VEZTeskFailure& f) override {
    return FaultCase::ExpectedRecord(f) ||
           (f.type == VEZTeskErrorHandler::generalError && f.code == 518);
  }
  std::string Shortfall(const TempTree& tree) override {
    return tree.Exists("tools/zaq/usr/P1/S1/HOBT.CNF") ? "malformed motion file stays" : "";
  }
  std::map<std::string, std::string> Tolerated() override {
    return {{"malformed motion file stays",
             "the reader answers for a malformed motion file whether or not it could remove it"}};
  }
  std::string Loss(const TempTree& tree, const Snapshot& before) override {
    return LossOutside(tree, before, "tools/zaq/usr/P1/S1/HOBT.CNF");
  }
};

// ---- the driver ----

std::string Describe(const FaultCase&, int kindIndex, const InjectedError& error, int nth) {
  return std::string("when ") + kFaultKindNames[kindIndex] + " call " + std::to_string(nth) +
         " fails with " + error.name;
}

class FaultInjection : public ::testing::Test {
 protected:
  // Runs the case once per failing call; returns the number of runs with a fault delivered.
  int Exercise(const std::string& label, const CaseFactory& make) {
    int faulted = 0;
    Findings findings;
    const auto note = [&](const std::string& problem, const std::string& run) {
      findings.Note(problem, run);
    };
    for (int k = 0; k < platform::kFaultKindCount; ++k) {
      for (const InjectedError& error : kErrors) {
        for (int nth = 1;; ++nth) {
          const std::unique_ptr<FaultCase> c = make();
          const std::string run = Describe(*c, k, error, nth);
          const Outcome outcome = RunOnce(*c, kFaultKinds[k], nth, error.error);
          if (!outcome.fired) {
            findings.NoteUnreached("a fault", outcome.result, outcome.shortfall, run);
            break;
          }
          ++faulted;
          if (outcome.threw) note("an exception left the operation", run);
          if (!outcome.loss.empty()) note("lost: " + outcome.loss, run);
          if (!outcome.temporariesLeft.empty())
            note("temporary copy left: " + outcome.temporariesLeft, run);
          if (!outcome.privateLeft.empty() && kFaultKinds[k] != FaultKind::unlink)
            note("private file left: " + outcome.privateLeft, run);
          if (outcome.result) {
            if (!outcome.shortfall.empty() && !c->Tolerated().contains(outcome.shortfall)) {
              note("TRUE but " + outcome.shortfall, run);
            }
          } else if (!outcome.closeThrew) {
            const VEZTeskFailure& f = outcome.failure;
            if (!outcome.recordExpected) {
              note("FALSE with an unexpected record (type " + std::to_string(f.type) + ", code " +
                       std::to_string(f.code) + ", kind " + std::to_string(f.kind) + ")",
                   run);
            } else if (f.type == VEZTeskErrorHandler::fileError &&
                       f.osError != error.windowsError && c->Consequence(f).empty()) {
              note("FALSE recording OS error " + std::to_string(f.osError) + " for " + error.name +
                       " (" + kFaultKindNames[k] + ") on " + std::string(f.fileName),
                   run);
            }
          }
          if (nth > 5000) {
            note("does not end", run);
            break;
          }
        }
      }
    }
    findings.Report(label);
    return faulted;
  }

 private:
  struct Outcome {
    bool fired = false;
    int result = FALSE;
    bool threw = false;
    bool closeThrew = false;
    bool recordExpected = false;
    VEZTeskFailure failure;
    std::string shortfall;
    std::string loss;
    std::string temporariesLeft;
    std::string privateLeft;
  };

  Outcome RunOnce(FaultCase& c, FaultKind kind, int nth, int error) {
    Outcome outcome;
    platform::SavedCurrentDirectory savedDirectory;
    TempTree tree;
    c.Prepare(tree);
    const Snapshot before = TakeSnapshot(tree, "");
    {
      // Temporary copies go to a directory of their own while the operation runs, so that one
      // left behind shows.
      const SavedTmpDir savedTmpDir;
      UseTmpDir(m_temporaries.PosixRoot());
      Handlers handlers;
      c.Before(handlers, tree);
      {
        ScopedFault fault(kind, nth, error);
        try {
          outcome.result = c.Run(handlers, tree);
        } catch (CFileException* exception) {
          outcome.closeThrew = true;
          outcome.threw = !c.MayThrowFromClose();
          exception->Delete();
        } catch (...) {
          outcome.threw = true;
        }
        outcome.fired = fault.Fired();
      }
      if (outcome.closeThrew) outcome.result = FALSE;
      outcome.failure = static_cast<VEZTeskErrorHandler&>(handlers.zaqr).LastFailure();
      if (handlers.zaqm.LastFailure().type != VEZTeskErrorHandler::noError)
        outcome.failure = handlers.zaqm.LastFailure();
      if (handlers.zaqe.LastFailure().type != VEZTeskErrorHandler::noError)
        outcome.failure = handlers.zaqe.LastFailure();
      outcome.recordExpected = c.ExpectedRecord(outcome.failure);
      if (outcome.result) outcome.shortfall = c.Shortfall(tree);
      outcome.loss = c.Loss(tree, before);
      for (const auto& [key, state] : TakeSnapshot(tree, "")) {
        if (HasPrivatePrefix(key)) outcome.privateLeft += key + " ";
      }
      c.After(handlers, tree);
    }
    // A close that threw leaves its object, and its temporary copy, to the handler by design.
    const std::string temporariesLeft = RemoveTemporaries(m_temporaries);
    if (!outcome.closeThrew) outcome.temporariesLeft = temporariesLeft;
    return outcome;
  }

  TempTree m_temporaries{'U'};
};

TEST_F(FaultInjection, FileAccessWithoutConverter) {
  EXPECT_GT(Exercise("read a plain file", [] { return std::make_unique<ReadPlainFile>(); }), 0);
  EXPECT_GT(Exercise("write a plain file", [] { return std::make_unique<WritePlainFile>(); }), 0);
}

TEST_F(FaultInjection, UnpackingIntoAPlainFile) {
  EXPECT_GT(
      Exercise("unpack into a plain file", [] { return std::make_unique<UnpackToPlainFile>(); }),
      0);
}

TEST_F(FaultInjection, FileAccessWithConverter) {
  EXPECT_GT(Exercise("read a converted file", [] { return std::make_unique<ReadConvertedFile>(); }),
            0);
  EXPECT_GT(
      Exercise("close a converted file", [] { return std::make_unique<CloseConvertedFile>(); }), 0);
  EXPECT_GT(Exercise("write back a converted file",
                     [] { return std::make_unique<WriteBackConvertedFile>(false); }),
            0);
}

// A program file with a second hard link is rewritten in place, since replacing it would split the
// links: after a failure while writing it may hold part of the new content. Only the other checks
// apply to it (and a second close still writes it whole).
TEST_F(FaultInjection, WriteBackOfAHardLinkedProgramFile) {
  EXPECT_GT(Exercise("write back a hard-linked converted file",
                     [] { return std::make_unique<WriteBackConvertedFile>(true); }),
            0);
}

TEST_F(FaultInjection, Copies) {
  EXPECT_GT(Exercise("CopyFileA", [] { return std::make_unique<CopyOneFile>(); }), 0);
  EXPECT_GT(Exercise("CopyDir_File scope 1", [] { return std::make_unique<CopyTree>(); }), 0);
  EXPECT_GT(Exercise("CopyProjectDir of a ZAQM project",
                     [] { return std::make_unique<CopyZaqmProject>(); }),
            0);
}

TEST_F(FaultInjection, ClearsAndDeletes) {
  EXPECT_GT(Exercise("ClearDir_File scope 1", [] { return std::make_unique<ClearTree>(1); }), 0);
  EXPECT_GT(Exercise("ClearDir_File scope 2", [] { return std::make_unique<ClearTree>(2); }), 0);
  EXPECT_GT(Exercise("DeleteProjectDir scope 1", [] { return std::make_unique<DeleteTree>(); }), 0);
  EXPECT_GT(Exercise("ClearProjectDir of a ZAQM project",
                     [] { return std::make_unique<ClearZaqmProject>(false); }),
            0);
  EXPECT_GT(Exercise("DeleteProjectDir of a ZAQM project",
                     [] { return std::make_unique<ClearZaqmProject>(true); }),
            0);
}

TEST_F(FaultInjection, CreationAndInformationFiles) {
  EXPECT_GT(
      Exercise("engine CreateProjectDir", [] { return std::make_unique<CreateDirectories>(); }), 0);
  EXPECT_GT(
      Exercise("ZAQR project creation", [] { return std::make_unique<CreateZaqrProject>(false); }),
      0);
  EXPECT_GT(Exercise("ZAQR sub-project creation",
                     [] { return std::make_unique<CreateZaqrProject>(true); }),
            0);
  EXPECT_GT(Exercise("ZAQE sub-project creation",
                     [] { return std::make_unique<CreateZaqeSubProject>(); }),
            0);
}

TEST_F(FaultInjection, Rename) {
  EXPECT_GT(Exercise("RenameProjectDir", [] { return std::make_unique<RenameDirectory>(); }), 0);
}

TEST_F(FaultInjection, MotionFileRemoval) {
  EXPECT_GT(
      Exercise("ZAQE motion reader", [] { return std::make_unique<ReadMalformedMotionFile>(); }),
      0);
}

// Where the file system makes no unnamed files, a new file's content waits in a named private file
// and takes its name at the close. A name that appeared meanwhile, in any case, stays as it was;
// so does one taken between the last look and the rename, which then refuses to replace it. The
// private file goes in both.
TEST(NamedPrivateFile, ANameThatAppearedMeanwhileIsNeverOverwritten) {
  const ScopedNoUnnamedFiles namedOnly;
  const struct {
    const char* appeared;  // written before the close; nullptr: none
    bool renameRefused;    // the rename finds the name taken
  } cases[] = {{"new.dat", false}, {"NEW.DAT", false}, {nullptr, true}};
  for (const auto& c : cases) {
    const std::string run = c.appeared ? c.appeared : "taken at the rename";
    TempTree tree;
    CFile file;
    ASSERT_TRUE(file.Open(tree.Win("new.dat").c_str(),
                          CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive));
    file.Write("mine", 4);
    if (c.appeared) tree.WriteFile(c.appeared, "theirs");
    std::optional<ScopedFault> taken;
    if (c.renameRefused) taken.emplace(FaultKind::rename, 1, EEXIST);
    EXPECT_EQ(ThrownError([&] { file.Close(); }), 80) << run;
    const std::vector<std::string> left =
        c.appeared ? std::vector<std::string>{c.appeared} : std::vector<std::string>{};
    EXPECT_EQ(tree.List(), left) << run;
    if (c.appeared) {
      EXPECT_EQ(tree.ReadFile(c.appeared), "theirs") << run;
    }
    if (taken) {
      EXPECT_TRUE(taken->Fired()) << run;
    }
  }
}

}  // namespace
}  // namespace dtesk::test
