#include "platform/fs/dir_cache.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/tree_walk.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;

// Opens `path` for reading (`share`: CFile's share flags): 0 and the path the file was opened by,
// or the Windows error.
std::pair<DWORD, std::string> OpenForReading(const std::string& path, UINT share = 0) {
  CFile file;
  CFileException error;
  if (!file.Open(path.c_str(), CFile::modeRead | share, &error)) {
    return {static_cast<DWORD>(error.m_lOsError), ""};
  }
  return {0, file.GetFilePath().GetString()};
}

std::string Numbered(const char* format, int i) {
  char name[32];
  std::snprintf(name, sizeof name, format, i);
  return name;
}

// A directory cached whole, then changed by plain POSIX calls: every open made afterwards answers
// as the disk stands, for names looked up by their own spelling and by another case.
TEST(DirectoryCacheTest, OpensAnswerAsTheDiskStandsAfterManyChanges) {
  TempTree tree;
  constexpr int kFiles = 3000;
  for (int i = 0; i < kFiles; ++i) tree.WriteFile(Numbered("d/f%05d.dat", i));
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_EQ(OpenForReading(tree.Win(Numbered("D/F%05d.DAT", i))).first, 0u) << i;
  }
  // Every third file removed, every third renamed to a new name, new files made.
  for (int i = 0; i < kFiles; i += 3)
    ASSERT_EQ(::unlink(tree.Posix(Numbered("d/f%05d.dat", i)).c_str()), 0);
  for (int i = 1; i < kFiles; i += 3) {
    ASSERT_EQ(::rename(tree.Posix(Numbered("d/f%05d.dat", i)).c_str(),
                       tree.Posix(Numbered("d/g%05d.dat", i)).c_str()),
              0);
  }
  for (int i = 0; i < kFiles; i += 3) tree.WriteFile(Numbered("d/h%05d.dat", i));
  for (int i = 0; i < kFiles; ++i) {
    const bool kept = i % 3 == 2;
    const auto [error, path] = OpenForReading(tree.Win(Numbered("D/F%05d.DAT", i)));
    EXPECT_EQ(error, kept ? 0u : 2u) << i;
    if (kept) {
      EXPECT_EQ(path, tree.Win(Numbered("D\\f%05d.dat", i))) << i;
    } else {
      const char* now = i % 3 == 1 ? "D/G%05d.DAT" : "d/H%05d.DAT";
      EXPECT_EQ(OpenForReading(tree.Win(Numbered(now, i))).first, 0u) << i;
    }
  }
}

// An open right after a change made by plain POSIX calls: the entry answered from the cache before
// must not stand in for what the disk now holds.
TEST(DirectoryCacheTest, AnOpenSeesTheChangeMadeJustBeforeIt) {
  TempTree tree;
  tree.WriteFile("d/a.txt", "lower");
  tree.WriteFile("d/gone", "x");
  tree.WriteFile("d/file", "x");
  tree.WriteFile("d/moved", "old");
  for (const char* name : {"A.TXT", "GONE", "FILE", "MOVED"}) {
    ASSERT_EQ(OpenForReading(tree.Win(std::string("d/") + name)).first, 0u) << name;
  }

  tree.WriteFile("d/A.TXT", "upper");  // the exact spelling now exists: it comes first
  EXPECT_EQ(OpenForReading(tree.Win("d/A.TXT")), std::make_pair(0u, tree.Win("d/A.TXT")));

  ASSERT_EQ(::unlink(tree.Posix("d/gone").c_str()), 0);
  EXPECT_EQ(OpenForReading(tree.Win("d/GONE")).first, 2u);

  ASSERT_EQ(::unlink(tree.Posix("d/file").c_str()), 0);
  tree.MakeDir("d/file");  // a directory where the listing knew a file
  EXPECT_EQ(OpenForReading(tree.Win("d/FILE")).first, 5u);

  tree.WriteFile("d/other", "new");
  ASSERT_EQ(::rename(tree.Posix("d/other").c_str(), tree.Posix("d/moved").c_str()), 0);
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win("d/MOVED").c_str(), CFile::modeRead));
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer), "new");
}

// A thread that has opened files for a while without meeting a change no longer asks the change
// queue at each open: a change made then, by its own plain POSIX calls, by another thread or by
// another process, is still seen by the very next open.
TEST(DirectoryCacheTest, AnOpenAfterManyQuietOnesSeesTheChangeMadeJustBeforeIt) {
  TempTree tree;
  tree.WriteFile("d/quiet", "x");
  // More opens than a thread makes before it stops asking the queue.
  const auto openQuietly = [&] {
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(OpenForReading(tree.Win("d/QUIET")).first, 0u);
  };
  const struct {
    const char* by;
    std::function<void(const std::function<void()>&)> make;
  } makers[] = {
      {"this thread", [](const std::function<void()>& change) { change(); }},
      {"another thread", [](const std::function<void()>& change) { std::thread(change).join(); }},
      {"another process",
       [](const std::function<void()>& change) {
         const pid_t child = ::fork();
         if (child == 0) {
           change();
           ::_exit(0);
         }
         int status = 0;
         ::waitpid(child, &status, 0);
       }},
  };
  for (int i = 0; i < 3; ++i) {
    const auto& maker = makers[i];
    const std::string lower = Numbered("d/a%d.txt", i);
    const std::string upper = Numbered("d/A%d.TXT", i);
    tree.WriteFile(lower, "lower");
    ASSERT_EQ(OpenForReading(tree.Win(upper)), std::make_pair(0u, tree.Win(lower))) << maker.by;

    openQuietly();
    maker.make([&] { tree.WriteFile(upper, "upper"); });  // the exact spelling comes first now
    EXPECT_EQ(OpenForReading(tree.Win(upper)), std::make_pair(0u, tree.Win(upper))) << maker.by;

    openQuietly();
    maker.make([&] {
      ::unlink(tree.Posix(lower).c_str());
      ::unlink(tree.Posix(upper).c_str());
    });
    EXPECT_EQ(OpenForReading(tree.Win(upper)).first, 2u) << maker.by;
  }
}

// More directories looked into than the cache keeps: it drops the listings it used longest ago
// as it goes, and every answer afterwards, from a listing dropped and read again or from one kept
// all along (its watch kept too), is as the disk stands.
TEST(DirectoryCacheTest, ACacheFullerThanItsLimitStillAnswersAsTheDiskStands) {
  TempTree tree;
  constexpr int kDirectories = 5000;  // beyond the cache's limit of listings
  for (int d = 0; d < kDirectories; ++d) tree.WriteFile(Numbered("d%04d/f.dat", d));
  dtesk::platform::detail::DropDirectoryCache();
  for (int d = 0; d < kDirectories; ++d) {
    ASSERT_EQ(OpenForReading(tree.Win(Numbered("D%04d/F.DAT", d))).first, 0u) << d;
  }
  // Early directories (dropped by now) and late ones (still kept) changed behind the cache.
  for (int d = 0; d < kDirectories; d += 250) {
    ASSERT_EQ(::rename(tree.Posix(Numbered("d%04d/f.dat", d)).c_str(),
                       tree.Posix(Numbered("d%04d/g.dat", d)).c_str()),
              0);
  }
  for (int d = 0; d < kDirectories; d += 125) {
    const bool renamed = d % 250 == 0;
    EXPECT_EQ(OpenForReading(tree.Win(Numbered("D%04d/F.DAT", d))).first, renamed ? 2u : 0u) << d;
    EXPECT_EQ(OpenForReading(tree.Win(Numbered("D%04d/G.DAT", d))).first, renamed ? 0u : 2u) << d;
  }
}

// The cache let go at the end of a walk, its change queue closed on a thread of its own: the next
// lookups read the directories again, answer as the disk stands and are kept in step by a queue of
// their own, however far the old one's close has come.
TEST(DirectoryCacheTest, ACacheLetGoWithItsQueueClosedAsideAnswersAsTheDiskStands) {
  TempTree tree;
  tree.WriteFile("d/f.dat");
  ASSERT_EQ(OpenForReading(tree.Win("D/F.DAT")).first, 0u);
  dtesk::platform::detail::DropDirectoryCacheClosingQueueAside();
  ASSERT_EQ(::rename(tree.Posix("d/f.dat").c_str(), tree.Posix("d/g.dat").c_str()), 0);
  EXPECT_EQ(OpenForReading(tree.Win("D/F.DAT")).first, 2u);
  EXPECT_EQ(OpenForReading(tree.Win("D/G.DAT")).first, 0u);
  ASSERT_EQ(::rename(tree.Posix("d/g.dat").c_str(), tree.Posix("d/f.dat").c_str()), 0);
  EXPECT_EQ(OpenForReading(tree.Win("D/F.DAT")).first, 0u);
  EXPECT_EQ(OpenForReading(tree.Win("D/G.DAT")).first, 2u);
}

// Threads that open files in more directories than the cache keeps, while another keeps renaming
// a file in a few of them: a directory nobody changes always answers, one that changed answers as
// the disk stands once the changes stop.
TEST(DirectoryCacheTest, ThreadsLookingUpWhileOthersChangeAndFillTheCacheAnswerAsTheDiskStands) {
  TempTree tree;
  constexpr int kDirectories = 5000;  // beyond the cache's limit of listings
  constexpr int kChanged = 10;        // d0000 to d0009 keep changing
  for (int d = 0; d < kDirectories; ++d) tree.WriteFile(Numbered("d%04d/f.dat", d));
  dtesk::platform::detail::DropDirectoryCache();

  std::atomic<bool> changing{true};
  std::thread changer([&] {
    for (int round = 0; changing; ++round) {
      const std::string directory = Numbered("d%04d/", round % kChanged);
      const bool back = (round / kChanged) % 2 == 1;
      ::rename(tree.Posix(directory + (back ? "g.dat" : "f.dat")).c_str(),
               tree.Posix(directory + (back ? "f.dat" : "g.dat")).c_str());
    }
  });
  // The threads may open the same file at once.
  const UINT shared = CFile::shareDenyNone;
  std::atomic<int> misses{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; i < kDirectories; ++i) {
        // Each thread goes its own way through the directories, often back to the changed ones.
        const int d = i % 4 == 0 ? i / 4 % kChanged : (i * (2 * t + 1) + t * 977) % kDirectories;
        if (d < kChanged) {
          OpenForReading(tree.Win(Numbered("D%04d/F.DAT", d)), shared);
        } else if (OpenForReading(tree.Win(Numbered("D%04d/F.DAT", d)), shared).first != 0) {
          ++misses;
        }
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  changing = false;
  changer.join();
  EXPECT_EQ(misses, 0);
  for (int d = 0; d < kChanged; ++d) {
    const bool renamed = tree.List(Numbered("d%04d", d)) == std::vector<std::string>{"g.dat"};
    EXPECT_EQ(OpenForReading(tree.Win(Numbered("D%04d/F.DAT", d))).first, renamed ? 2u : 0u) << d;
    EXPECT_EQ(OpenForReading(tree.Win(Numbered("D%04d/G.DAT", d))).first, renamed ? 0u : 2u) << d;
  }
}

// Inside one operation's single look at the changes, an entry removed or replaced behind the
// cache's back still answers as the disk stands once an open finds it gone: missing (2), or the
// file of another case that took its place; a name created meanwhile is seen once the span ends.
TEST(DirectoryCacheTest, AnOperationThatTakesTheChangesOnceStillFindsWhatIsGone) {
  TempTree tree;
  tree.WriteFile("d/gone", "x");
  tree.WriteFile("d/a.txt", "lower");
  ASSERT_EQ(OpenForReading(tree.Win("d/GONE")).first, 0u);
  dtesk::platform::ChangesTakenOnce changes;
  ASSERT_EQ(OpenForReading(tree.Win("d/A.TXT")).first, 0u);
  ASSERT_EQ(::unlink(tree.Posix("d/gone").c_str()), 0);
  ASSERT_EQ(::rename(tree.Posix("d/a.txt").c_str(), tree.Posix("d/A.TXT").c_str()), 0);
  tree.WriteFile("d/new", "x");
  EXPECT_EQ(OpenForReading(tree.Win("d/GONE")).first, 2u);
  const auto [error, path] = OpenForReading(tree.Win("d/a.txt"));
  EXPECT_EQ(error, 0u);
  EXPECT_EQ(path, tree.Win("d\\A.TXT"));
  changes.End();
  EXPECT_EQ(OpenForReading(tree.Win("d/NEW")).first, 0u);
}

// Directories read by two walks at once while a third thread keeps changing them: once the
// changes stop, every listing kept answers as the disk stands.
TEST(DirectoryCacheTest, ListingsReadWhileTheDirectoriesChangeEndInStep) {
  TempTree tree;
  constexpr int kDirectories = 8;
  constexpr int kFiles = 200;
  for (int d = 0; d < kDirectories; ++d) {
    for (int f = 0; f < kFiles; ++f) tree.WriteFile(Numbered("d%02d/", d) + Numbered("f%03d", f));
  }
  const auto listed = [&](int d) {
    std::vector<std::string> names;
    const auto keep = [&](std::string_view name, unsigned char) { names.emplace_back(name); };
    const std::string directory = tree.Posix(Numbered("d%02d", d));
    const int error = dtesk::platform::ListPosixDirectory(directory, false, keep);
    std::sort(names.begin(), names.end());
    return error == 0 ? names : std::vector<std::string>{"(failed)"};
  };

  std::atomic<bool> changing{true};
  std::thread changer([&] {
    for (int round = 0; changing; ++round) {
      const std::string from =
          Numbered("d%02d/", round % kDirectories) + Numbered("f%03d", round % kFiles);
      const std::string to =
          Numbered("d%02d/", round % kDirectories) + Numbered("g%03d", round % kFiles);
      if (::rename(tree.Posix(from).c_str(), tree.Posix(to).c_str()) != 0) {
        ::rename(tree.Posix(to).c_str(), tree.Posix(from).c_str());
      }
      const std::string extra =
          Numbered("d%02d/", (round * 7) % kDirectories) + Numbered("n%03d", round % kFiles);
      if (::unlink(tree.Posix(extra).c_str()) != 0) tree.WriteFile(extra);
    }
  });
  for (int round = 0; round < 100; ++round) {
    dtesk::platform::detail::DropDirectoryCache();
    std::thread other([&] {
      for (int d = kDirectories - 1; d >= 0; --d) listed(d);
    });
    for (int d = 0; d < kDirectories; ++d) listed(d);
    other.join();
  }
  changing = false;
  changer.join();
  for (int d = 0; d < kDirectories; ++d) EXPECT_EQ(listed(d), tree.List(Numbered("d%02d", d))) << d;
}

// Two directories trade places (one atomic exchange) while one of them is being listed: whenever
// the exchange falls between the listing's open and its watch, the listing kept must still not
// give the other directory's names for the path.
TEST(DirectoryCacheTest, ADirectorySwappedInWhileItIsListedIsNotAnsweredForByTheOther) {
  TempTree tree;
  tree.WriteFile("a/first.dat");
  tree.WriteFile("b/second.dat");
  const std::string a = tree.Posix("a");
  const std::string b = tree.Posix("b");
  const auto listed = [&] {
    std::vector<std::string> names;
    const auto keep = [&](std::string_view name, unsigned char) { names.emplace_back(name); };
    return dtesk::platform::ListPosixDirectory(a, false, keep) == 0
               ? names
               : std::vector<std::string>{"(failed)"};
  };
  // An odd step asks the swapper for one exchange; it makes the step even once done.
  std::atomic<int> step{0};
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    while (!done) {
      if (step.load() % 2 == 0) continue;
      ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
      step.fetch_add(1);
    }
  });
  for (int i = 0; i < 200; ++i) {
    dtesk::platform::detail::DropDirectoryCache();
    step.fetch_add(1);
    listed();
    while (step.load() % 2 != 0) {
    }
    ASSERT_EQ(listed(), tree.List("a")) << "round " << i;
  }
  done = true;
  swapper.join();
}

// A child forked while its parent's cache holds listings and a change queue, and while another
// thread of the parent is looking up names: parent and child take turns changing one directory
// by plain POSIX calls, and each, after the other's change and after its own, answers as the disk
// stands. Neither may take in changes the other still has to see.
TEST(DirectoryCacheTest, AForkedChildAndItsParentEachAnswerAsTheDiskStands) {
  TempTree tree;
  tree.WriteFile("d/start");
  // Enough quiet opens that this thread no longer asks the queue at each one.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(OpenForReading(tree.Win("d/START")).first, 0u);
  std::atomic<bool> looking{true};
  std::thread looker([&] {
    while (looking) OpenForReading(tree.Win("d/START"), CFile::shareDenyNone);
  });

  // Step s is the parent's when even, the child's when odd: it makes f<s> and removes its own
  // f<s-2>. Each process looks, before its step, at what the other's last step changed and,
  // after it, at its own.
  constexpr int kSteps = 60;
  const auto file = [](int step) { return Numbered("d/f%d", step); };
  const auto takeSteps = [&](int first, int in, int out) {
    std::vector<std::string> wrong;
    const auto expect = [&](int step, DWORD error, const char* when) {
      if (step < 0) return;
      const DWORD got = OpenForReading(tree.Win(Numbered("D/F%d", step))).first;
      if (got != error) {
        wrong.push_back(Numbered("f%d ", step) + when + ": " + std::to_string(got) +
                        " instead of " + std::to_string(error));
      }
    };
    for (int step = first; step < kSteps; step += 2) {
      char token = 0;
      if (step > 0) {
        if (::read(in, &token, 1) != 1) return std::vector<std::string>{"no word from the other"};
        expect(step - 1, 0, "made by the other");
        expect(step - 3, 2, "removed by the other");
      }
      tree.WriteFile(file(step));
      if (step >= 2) ::unlink(tree.Posix(file(step - 2)).c_str());
      expect(step, 0, "made here");
      expect(step - 2, 2, "removed here");
      if (::write(out, &token, 1) != 1) return std::vector<std::string>{"cannot tell the other"};
    }
    return wrong;
  };

  int toChild[2], toParent[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(toParent), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    const std::vector<std::string> wrong = takeSteps(1, toChild[0], toParent[1]);
    for (const std::string& line : wrong) std::fprintf(stderr, "child: %s\n", line.c_str());
    ::_exit(wrong.empty() ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  EXPECT_EQ(takeSteps(0, toParent[0], toChild[1]), std::vector<std::string>{});
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child answered wrongly";
  looking = false;
  looker.join();
  for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) ::close(fd);
}

}  // namespace
