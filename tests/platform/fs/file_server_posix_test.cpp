// Project trees on a file server: a bindfs (FUSE) mount whose backing directory is changed
// underneath by plain POSIX calls, so that no inotify event tells the cache; tmpfs and ext4 run the
// same cases as the local controls. Within the cache's time-stamp window a stale answer may be
// served; once it has passed every answer is current. At no time does an open reach another file
// than the one named, nor a write land in a directory that no longer has that name.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dtesk/file.h"
#include "platform/fs/file_find.h"
#include "support/mounted_tree.h"

namespace {

using dtesk::test::MountedTree;
using dtesk::test::MountKind;
using Clock = std::chrono::steady_clock;

struct Opened {
  DWORD error = 0;
  std::string content;
  std::string path;  // the Windows path the file was opened by
};

Opened OpenAndRead(const std::string& path) {
  Opened opened;
  CFile file;
  CFileException error;
  if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &error)) {
    opened.error = static_cast<DWORD>(error.m_lOsError);
    return opened;
  }
  opened.path = file.GetFilePath().GetString();
  char buffer[256];
  while (const UINT n = file.Read(buffer, sizeof buffer)) opened.content.append(buffer, n);
  return opened;
}

// Creates (or replaces) `path` with `content`: 0 or the Windows error of the open or the close.
DWORD WriteFile(const std::string& path, const std::string& content) {
  CFile file;
  CFileException error;
  if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite, &error)) {
    return static_cast<DWORD>(error.m_lOsError);
  }
  try {
    file.Write(content.data(), static_cast<UINT>(content.size()));
    file.Close();
  } catch (CFileException* thrown) {
    const DWORD code = static_cast<DWORD>(thrown->m_lOsError);
    thrown->Delete();
    return code;
  }
  return 0;
}

// The names a search of `directory`\* hands out (no dots); empty when the search fails.
std::set<std::string> Listed(const std::string& directory) {
  std::set<std::string> names;
  CFileFind find;
  BOOL more = find.FindFile((directory + "\\*").c_str());
  while (more) {
    more = find.FindNextFile();
    if (!find.IsDots()) names.insert(find.GetFileName().GetString());
  }
  return names;
}

// Polls `current` until it holds and returns how long that took. The bound only detects a hang: a
// cache that never catches up fails here instead of looping for ever.
std::chrono::microseconds WaitUntilCurrent(const std::function<bool()>& current) {
  const auto start = Clock::now();
  const auto bound = start + std::chrono::seconds(120);
  while (!current()) {
    if (Clock::now() > bound) {
      ADD_FAILURE() << "the answer never became current";
      break;
    }
    std::this_thread::yield();
  }
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
}

// Keeps the longest time from a change underneath to the first current answer (the first call
// included) and records it with the test's results.
class WindowRecord {
 public:
  void Add(std::chrono::microseconds window) { m_longest = std::max(m_longest, window); }
  ~WindowRecord() {
    ::testing::Test::RecordProperty("longest_until_current_us", std::to_string(m_longest.count()));
    std::printf("longest wait for a current answer: %lld us\n",
                static_cast<long long>(m_longest.count()));
  }

 private:
  std::chrono::microseconds m_longest{0};
};

// Each case is tried a few times: right after the directory was read (a change within the same
// time-stamp tick as the reading) and after pauses that put the change in later ticks.
constexpr int kPausesMs[] = {0, 0, 1, 3, 10};

class FileServerTest : public ::testing::TestWithParam<MountKind> {
 protected:
  void SetUp() override {
    std::string whyNot;
    m_tree = MountedTree::Mount(GetParam(), whyNot);
    if (!m_tree) GTEST_SKIP() << MountKindName(GetParam()) << " tree unavailable: " << whyNot;
  }
  const MountedTree& Tree() const { return *m_tree; }

  std::unique_ptr<MountedTree> m_tree;
};

TEST_P(FileServerTest, FileCreatedUnderneathAppearsAndNothingElseIsOpened) {
  WindowRecord record;
  int trial = 0;
  for (const int pause : kPausesMs) {
    const std::string name = "NEW" + std::to_string(trial++) + ".DAT";
    Tree().WriteUnderneath("Prog/OTHER.DAT", "other");
    ASSERT_EQ(OpenAndRead(Tree().Win("PROG\\" + name)).error, 2u);
    ASSERT_EQ(Listed(Tree().Win("PROG")).count(name), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    Tree().WriteUnderneath("Prog/" + name, name);
    record.Add(WaitUntilCurrent([&] {
      const Opened opened = OpenAndRead(Tree().Win("prog\\" + name));
      if (opened.error == 0)
        EXPECT_EQ(opened.content, name);
      else
        EXPECT_EQ(opened.error, 2u);
      return opened.error == 0 && Listed(Tree().Win("PROG")).count(name) == 1;
    }));
  }
}

TEST_P(FileServerTest, FileDeletedUnderneathDisappears) {
  WindowRecord record;
  int trial = 0;
  for (const int pause : kPausesMs) {
    const std::string name = "OLD" + std::to_string(trial++) + ".DAT";
    Tree().WriteUnderneath("Prog/" + name, name);
    ASSERT_EQ(OpenAndRead(Tree().Win("PROG\\" + name)).content, name);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    ASSERT_EQ(::unlink(Tree().Underneath("Prog/" + name).c_str()), 0);
    record.Add(WaitUntilCurrent([&] {
      const Opened opened = OpenAndRead(Tree().Win("prog\\" + name));
      if (opened.error == 0)
        EXPECT_EQ(opened.content, name);
      else
        EXPECT_EQ(opened.error, 2u);
      return opened.error == 2 && Listed(Tree().Win("PROG")).count(name) == 0;
    }));
  }
}

TEST_P(FileServerTest, FileRenamedInCaseOnlyUnderneathKeepsOpeningTheSameFile) {
  WindowRecord record;
  int trial = 0;
  for (const int pause : kPausesMs) {
    const std::string lower = "plant" + std::to_string(trial) + ".dat";
    const std::string upper = "PLANT" + std::to_string(trial++) + ".DAT";
    Tree().WriteUnderneath("Prog/" + lower, upper);
    ASSERT_EQ(OpenAndRead(Tree().Win("PROG\\" + upper)).content, upper);
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    ASSERT_EQ(::rename(Tree().Underneath("Prog/" + lower).c_str(),
                       Tree().Underneath("Prog/" + upper).c_str()),
              0);
    record.Add(WaitUntilCurrent([&] {
      const Opened opened = OpenAndRead(Tree().Win("Prog\\Plant" + upper.substr(5)));
      if (opened.error == 0)
        EXPECT_EQ(opened.content, upper);
      else
        EXPECT_EQ(opened.error, 2u);
      const std::set<std::string> listed = Listed(Tree().Win("PROG"));
      return opened.error == 0 && listed.count(upper) == 1 && listed.count(lower) == 0;
    }));
  }
}

// A project directory replaced underneath, the old one renamed away or removed, the new one spelt
// in another case: a write made at once lands in the new directory or fails, never in the old one,
// and reads reach the new directory's file or fail until they reach it for good.
TEST_P(FileServerTest, DirectoryReplacedUnderneathTakesReadsAndWritesToTheNewOne) {
  struct Case {
    const char* how;
    bool removeOld;
  };
  const Case cases[] = {{"renamed away", false}, {"removed", true}};
  WindowRecord record;
  int trial = 0;
  for (const Case& c : cases) {
    for (const int pause : kPausesMs) {
      SCOPED_TRACE(std::string(c.how) + ", pause " + std::to_string(pause) + " ms");
      const std::string dir = "UNIT" + std::to_string(trial);
      const std::string spelt = "Unit" + std::to_string(trial);
      const std::string old = "Gone" + std::to_string(trial++);
      Tree().WriteUnderneath(dir + "/A.DAT", "old");
      ASSERT_EQ(OpenAndRead(Tree().Win(dir + "\\a.dat")).content, "old");
      ASSERT_EQ(Listed(Tree().Win(dir)).count("A.DAT"), 1u);
      std::this_thread::sleep_for(std::chrono::milliseconds(pause));
      if (c.removeOld) {
        ASSERT_EQ(::unlink(Tree().Underneath(dir + "/A.DAT").c_str()), 0);
        ASSERT_EQ(::rmdir(Tree().Underneath(dir).c_str()), 0);
      } else {
        ASSERT_EQ(::rename(Tree().Underneath(dir).c_str(), Tree().Underneath(old).c_str()), 0);
      }
      Tree().WriteUnderneath(spelt + "/A.DAT", "new");

      const DWORD written = WriteFile(Tree().Win(dir + "\\OUT.DAT"), "out");
      EXPECT_FALSE(Tree().ExistsUnderneath(old + "/OUT.DAT"));
      if (written == 0)
        EXPECT_EQ(Tree().ReadUnderneath(spelt + "/OUT.DAT"), "out");
      else
        EXPECT_EQ(written, 3u);

      record.Add(WaitUntilCurrent([&] {
        const Opened opened = OpenAndRead(Tree().Win(dir + "\\A.DAT"));
        if (opened.error == 0)
          EXPECT_EQ(opened.content, "new");
        else
          EXPECT_TRUE(opened.error == 2 || opened.error == 3) << opened.error;
        return opened.error == 0 && Listed(Tree().Win(dir)).count("A.DAT") == 1;
      }));
      EXPECT_EQ(WriteFile(Tree().Win(dir + "\\OUT.DAT"), "out again"), 0u);
      EXPECT_EQ(Tree().ReadUnderneath(spelt + "/OUT.DAT"), "out again");
      EXPECT_FALSE(Tree().ExistsUnderneath(old + "/OUT.DAT"));
    }
  }
}

// One long-lived process keeps resolving, listing, opening and writing while another thread
// changes the tree underneath: files deleted and made again, renamed in case only, directories
// replaced. Every file's content is its own name, so an open that reached another file shows; a
// write is checked against the directories that had lost their name before it began.
TEST_P(FileServerTest, AnswersStayTrueWhileTheTreeChangesUnderneath) {
  constexpr int kDirs = 3, kFiles = 6;
  const auto dirName = [](int d) { return "D" + std::to_string(d); };
  const auto fileName = [](int f) { return "F" + std::to_string(f) + ".DAT"; };
  const auto identity = [&](int d, int f) { return dirName(d) + "\\" + fileName(f); };
  // Spellings of a name in random case.
  std::mt19937 random(12345);
  const auto respell = [&random](std::string name) {
    for (char& ch : name) {
      if (random() % 2) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    }
    return name;
  };
  std::vector<std::string> dirSpelling(kDirs);
  std::vector<std::vector<std::string>> fileSpelling(kDirs, std::vector<std::string>(kFiles));
  for (int d = 0; d < kDirs; ++d) {
    dirSpelling[d] = dirName(d);
    for (int f = 0; f < kFiles; ++f) {
      fileSpelling[d][f] = fileName(f);
      Tree().WriteUnderneath(dirName(d) + "/" + fileName(f), identity(d, f));
    }
  }

  // Graveyard n holds what directory graveyardOf[n] was; `retired` counts the graveyards whose
  // rename has completed.
  std::mutex graveyardMutex;
  std::vector<int> graveyardOf;
  std::atomic<int> retired{0};
  std::atomic<bool> stop{false};
  // A file the changer makes appears whole: written aside, then renamed into place.
  const auto place = [&](const std::string& relative, const std::string& content) {
    Tree().WriteUnderneath("staging", content);
    ::rename(Tree().Underneath("staging").c_str(), Tree().Underneath(relative).c_str());
  };
  std::thread changer([&] {
    std::mt19937 pick(777);
    for (int step = 0; step < 600 && !stop; ++step) {
      const int d = static_cast<int>(pick() % kDirs);
      const int f = static_cast<int>(pick() % kFiles);
      const std::string dirPath = Tree().Underneath(dirSpelling[d]);
      switch (pick() % 3) {
        case 0: {  // deleted, then made again under another spelling
          ::unlink((dirPath + "/" + fileSpelling[d][f]).c_str());
          fileSpelling[d][f] = respell(fileName(f));
          place(dirSpelling[d] + "/" + fileSpelling[d][f], identity(d, f));
          break;
        }
        case 1: {  // renamed in case only
          const std::string spelling = respell(fileName(f));
          ::rename((dirPath + "/" + fileSpelling[d][f]).c_str(),
                   (dirPath + "/" + spelling).c_str());
          fileSpelling[d][f] = spelling;
          break;
        }
        case 2: {  // the directory renamed away and made again
          int n;
          {
            std::lock_guard lock(graveyardMutex);
            n = static_cast<int>(graveyardOf.size());
            graveyardOf.push_back(d);
          }
          ::rename(dirPath.c_str(), Tree().Underneath("X" + std::to_string(n)).c_str());
          retired = n + 1;
          dirSpelling[d] = respell(dirName(d));
          ::mkdir(Tree().Underneath(dirSpelling[d]).c_str(), 0755);
          for (int g = 0; g < kFiles; ++g) {
            fileSpelling[d][g] = fileName(g);
            place(dirSpelling[d] + "/" + fileName(g), identity(d, g));
          }
          break;
        }
      }
    }
    stop = true;
  });

  struct Write {
    int dir;
    std::string name;
    int retiredBefore;
  };
  std::vector<Write> writes;
  for (int round = 0; !stop; ++round) {
    const int d = round % kDirs;
    const int f = (round / kDirs) % kFiles;
    const Opened opened = OpenAndRead(Tree().Win(identity(d, f)));
    if (opened.error == 0)
      EXPECT_EQ(opened.content, identity(d, f));
    else
      EXPECT_TRUE(opened.error == 2 || opened.error == 3) << opened.error;
    // Only the files of the directory and the writes into it, never the writes' private files.
    for (const std::string& name : Listed(Tree().Win(dirName(d)))) {
      EXPECT_TRUE(name[0] == 'F' || name[0] == 'f' || name[0] == 'W') << name;
    }
    if (round % 7 == 0) {
      Write write{d, "W" + std::to_string(round) + ".DAT", retired.load()};
      if (WriteFile(Tree().Win(dirName(d) + "\\" + write.name), write.name) == 0)
        writes.push_back(write);
    }
  }
  changer.join();

  for (const Write& write : writes) {
    for (int n = 0; n < write.retiredBefore; ++n) {
      if (graveyardOf[n] == write.dir) {
        EXPECT_FALSE(Tree().ExistsUnderneath("X" + std::to_string(n) + "/" + write.name))
            << write.name << " landed in a directory renamed away before the write began";
      }
    }
  }
  // Once the changes stop, every answer becomes current.
  WaitUntilCurrent([&] {
    for (int d = 0; d < kDirs; ++d) {
      for (int f = 0; f < kFiles; ++f) {
        const Opened opened = OpenAndRead(Tree().Win(identity(d, f)));
        if (opened.error != 0) return false;
        EXPECT_EQ(opened.content, identity(d, f));
      }
    }
    return true;
  });
}

dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A file server mounted once a local file system is gone may be given the device number that one
// had: what the process learnt of the local one must not make it trust inotify on the server, where
// only the time stamps tell of changes made underneath.
TEST(FileServerRemountTest, ServerOnTheDeviceNumberOfAnUnmountedLocalTreeSeesChangesUnderneath) {
  // Another mount made on the machine meanwhile may take the number first.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::string whyNot;
    dev_t localDevice = 0;
    {
      const auto local = MountedTree::Mount(MountKind::kTmpfs, whyNot);
      if (!local) GTEST_SKIP() << "tmpfs tree unavailable: " << whyNot;
      local->WriteUnderneath("Prog/LOCAL.DAT", "local");
      ASSERT_EQ(OpenAndRead(local->Win("PROG/LOCAL.DAT")).content, "local");
      localDevice = DeviceOf(local->Mounted());
    }
    const auto server = MountedTree::Mount(MountKind::kBindfs, whyNot);
    if (!server) GTEST_SKIP() << "bindfs tree unavailable: " << whyNot;
    if (DeviceOf(server->Mounted()) != localDevice) continue;

    server->WriteUnderneath("Prog/OLD.DAT", "old");
    ASSERT_EQ(Listed(server->Win("PROG")), std::set<std::string>{"OLD.DAT"});
    server->WriteUnderneath("Prog/NEW.DAT", "new");
    EXPECT_EQ(OpenAndRead(server->Win("prog/new.dat")).content, "new");
    EXPECT_EQ(Listed(server->Win("PROG")), (std::set<std::string>{"NEW.DAT", "OLD.DAT"}));
    ASSERT_EQ(::unlink(server->Underneath("Prog/OLD.DAT").c_str()), 0);
    EXPECT_EQ(OpenAndRead(server->Win("PROG/OLD.DAT")).error, 2u);
    EXPECT_EQ(Listed(server->Win("PROG")), std::set<std::string>{"NEW.DAT"});
    return;
  }
  GTEST_SKIP() << "no bindfs mount was given the unmounted tmpfs's device number";
}

INSTANTIATE_TEST_SUITE_P(Mounts, FileServerTest,
                         ::testing::Values(MountKind::kBindfs, MountKind::kBindfsKernelCache,
                                           MountKind::kTmpfs, MountKind::kExt4),
                         [](const auto& info) { return std::string(MountKindName(info.param)); });

}  // namespace
