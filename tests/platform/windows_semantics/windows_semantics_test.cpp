// One table of Windows file semantics: searches and their order, full paths, the C run-time's
// error codes, and attributes. Every row holds the result documented for Windows; the same table
// runs against the Linux layer and against the Windows build. Where Wine departs from Windows, the
// row says how and what Wine gives, and a run under Wine expects that.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/crt.h"
#include "platform/fs/file_find.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::RunningUnderWine;
using dtesk::test::TempTree;

// Code page 932 names of the search fixture: U+8868, U+4E88 (both with the trail byte '\'), U+4E9C,
// U+3042, the full-width U+FF21 and U+FF41, the half-width U+FF71.
#define KANJI_HYO "\x95\x5C"
#define KANJI_YO "\x97\x5C"
#define KANJI_A "\x88\x9F"
#define HIRA_A "\x82\xA0"
#define WIDE_A "\x82\x60"
#define WIDE_SMALL_A "\x82\x81"
#define HALF_A "\xB1"

// The fixture: S holds the names to search, E the entries the error cases act on, A those whose
// attributes are read, F is the current directory of the full-path cases. Everything is made
// through the layer, as a program on either system would make it.
class Fixture {
 public:
  Fixture() {
    for (const char* name :
         {"a", "B.txt", "c.TXT", "Mixed.Case", ".hidden", "two words.txt", "x.y.z", "noext",
          KANJI_HYO ".txt", HALF_A, WIDE_A, HIRA_A, KANJI_YO, KANJI_A}) {
      MakeFile("S\\" + std::string(name));
    }
    MakeDir("S\\Sub.d");
    for (const char* name : {"f", "ro", "ro_mv", "ro_chmod", "hidden_mv", "case", "d\\x"}) {
      MakeFile("E\\" + std::string(name));
    }
    for (const char* name : {"empty", "rodir", "rodir2", "mv", "cur"})
      MakeDir("E\\" + std::string(name));
    MakeDir("A");
    ReadOnly("E\\ro");
    ReadOnly("E\\ro_mv");
    ReadOnly("E\\ro_chmod");
    ReadOnly("E\\rodir");
    ReadOnly("E\\rodir2");
    CFileStatus status;
    EXPECT_TRUE(CFile::GetStatus(Win("E\\hidden_mv").c_str(), status));
    status.m_attribute = CFile::hidden | CFile::archive;
    CFile::SetStatus(Win("E\\hidden_mv").c_str(), status);
    MakeDir("F");
  }

  // The layer's path of an entry of the fixture ("E\\f").
  std::string Win(const std::string& relative) const { return tree_.Win("") + relative; }

  void MakeFile(const std::string& relative) const {
    MakeDirsAbove(relative);
    CFile file;
    ASSERT_TRUE(file.Open(Win(relative).c_str(), CFile::modeCreate | CFile::modeWrite)) << relative;
    file.Close();
  }
  void MakeDir(const std::string& relative) const {
    MakeDirsAbove(relative);
    ASSERT_EQ(crt::_mkdir(Win(relative).c_str()), 0) << relative;
  }
  void ReadOnly(const std::string& relative) const {
    ASSERT_EQ(crt::_chmod(Win(relative).c_str(), crt::_S_IREAD), 0) << relative;
  }

 private:
  void MakeDirsAbove(const std::string& relative) const {
    for (std::size_t at = relative.find('\\'); at != std::string::npos;
         at = relative.find('\\', at + 1)) {
      crt::_mkdir(Win(relative.substr(0, at)).c_str());
    }
  }

  TempTree tree_;
};

std::string ErrnoName(int error) {
  switch (error) {
    case ENOENT:
      return "ENOENT";
    case EACCES:
      return "EACCES";
    case EEXIST:
      return "EEXIST";
    case EINVAL:
      return "EINVAL";
    case ENOTEMPTY:
      return "ENOTEMPTY";
    case EXDEV:
      return "EXDEV";
    default:
      return "errno " + std::to_string(error);
  }
}

// "0", or "-1 ERRNO LASTERROR" as the failing call left them.
std::string Outcome(int result) {
  if (result == 0) return "0";
  const int error = errno;
  const DWORD lastError = GetLastError();
  return std::to_string(result) + " " + ErrnoName(error) + " " + std::to_string(lastError);
}

// The names a CFileFind search gives, in its order ("a, b"), or "error N".
std::string Search(const std::string& pattern) {
  CFileFind find;
  BOOL more = find.FindFile(pattern.c_str());
  if (!more) return "error " + std::to_string(GetLastError());
  std::string names;
  while (more) {
    more = find.FindNextFile();
    if (!names.empty()) names += ", ";
    names += find.GetFileName().GetString();
  }
  return names;
}

std::string Full(const std::string& path) {
  char* full = crt::_fullpath(nullptr, path.c_str(), 0);
  if (!full) return "null " + ErrnoName(errno);
  std::string result = full;
  std::free(full);
  return result;
}

std::string Attributes(const std::string& path) {
  CFileStatus status;
  if (!CFile::GetStatus(path.c_str(), status)) return "error " + std::to_string(GetLastError());
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", status.m_attribute);
  return text;
}

std::string CurrentDirectory() {
  char buffer[1024];
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}

// Puts the process back into the directory it was in.
class StayInDirectory {
 public:
  StayInDirectory() : previous_(CurrentDirectory()) {}
  ~StayInDirectory() { SetCurrentDirectoryA(previous_.c_str()); }

 private:
  std::string previous_;
};

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// "{cwd}" is the current directory, "{parent}" the one above it with its separator ("T:\\"),
// "{drive}" its drive ("T:").
std::string Expanded(std::string text) {
  if (text.find('{') == std::string::npos) return text;
  const std::string cwd = CurrentDirectory();
  const std::size_t last = cwd.rfind('\\');
  const std::string parent = cwd.substr(0, last + 1);
  text = ReplaceAll(std::move(text), "{cwd}", cwd);
  text = ReplaceAll(std::move(text), "{parent}", parent);
  return ReplaceAll(std::move(text), "{drive}", cwd.substr(0, 2));
}

enum class Group { search, fullPath, errors, attributes };

struct Case {
  Group group;
  const char* what;
  // What the layer gives. Full-path inputs and results may name the current directory (the
  // fixture's F) as Expanded does.
  std::function<std::string(const Fixture&)> run;
  const char* windows;  // the result documented for Windows
  // Where Wine departs from Windows: how, and what it gives.
  const char* wineDeparture = nullptr;
  const char* wine = nullptr;
};

const std::string kAll =
    "., .., .hidden, a, B.txt, c.TXT, Mixed.Case, noext, Sub.d, two words.txt, "
    "x.y.z, " HIRA_A ", " KANJI_YO ", " KANJI_A ", " KANJI_HYO ".txt, " WIDE_A ", " HALF_A;

Case SearchCase(const char* pattern, const char* windows, const char* wineDeparture = nullptr,
                const char* wine = nullptr) {
  return {Group::search,
          pattern,
          [pattern](const Fixture& f) { return Search(f.Win("S\\") + pattern); },
          windows,
          wineDeparture,
          wine};
}

Case FullPathCase(const char* path, const char* windows, const char* wineDeparture = nullptr,
                  const char* wine = nullptr) {
  auto run = [path](const Fixture&) { return Full(Expanded(path)); };
  return {Group::fullPath, path, run, windows, wineDeparture, wine};
}

Case CrtCase(const char* what, std::function<int(const Fixture&)> call, const char* windows,
             const char* wineDeparture = nullptr, const char* wine = nullptr) {
  return {Group::errors,
          what,
          [call](const Fixture& f) {
            StayInDirectory stay;
            return Outcome(call(f));
          },
          windows,
          wineDeparture,
          wine};
}

Case AttributeCase(const char* what, std::function<std::string(const Fixture&)> run,
                   const char* windows, const char* wineDeparture = nullptr,
                   const char* wine = nullptr) {
  return {Group::attributes, what, std::move(run), windows, wineDeparture, wine};
}

// Runs one entry's call with its path (relative to the fixture's root).
template <typename Call>
std::function<int(const Fixture&)> On(const char* relative, Call call) {
  return [relative, call](const Fixture& f) { return call(f.Win(relative).c_str()); };
}

std::function<int(const Fixture&)> Rename(const char* from, const char* to) {
  return
      [from, to](const Fixture& f) { return crt::rename(f.Win(from).c_str(), f.Win(to).c_str()); };
}

const std::vector<Case>& Table() {
  static const std::vector<Case> table = {
      // Wildcards, without regard to case, over ASCII, mixed-case, dotted, spaced and code page
      // 932 names; the order is NTFS's (upper-cased UTF-16), "." and ".." first.
      SearchCase("*", kAll.c_str()),
      SearchCase("*.*", kAll.c_str()),
      // Wine's own FindFirstFile departs in these two (it matches "*." like "*", and its '?' does
      // not match ".."); the layer matches every listing by the rules above on both systems.
      SearchCase("*.",
                 "., .., a, noext, " HIRA_A ", " KANJI_YO ", " KANJI_A ", " WIDE_A ", " HALF_A),
      SearchCase("?", "., .., a, " HIRA_A ", " KANJI_YO ", " KANJI_A ", " WIDE_A ", " HALF_A),
      SearchCase("*.txt", "B.txt, c.TXT, two words.txt, " KANJI_HYO ".txt"),
      SearchCase("m*.c*", "Mixed.Case"),
      SearchCase("* *", "two words.txt"),
      SearchCase("x.y.*", "x.y.z"),
      SearchCase(".*", "., .., .hidden"),
      SearchCase(KANJI_HYO "*", KANJI_HYO ".txt"),  // a trail byte 0x5C in the pattern
      SearchCase(WIDE_SMALL_A, WIDE_A),             // full-width letters fold too
      SearchCase("A", "a"),
      SearchCase("SUB.D", "Sub.d"),  // a name without wildcards gives the entry itself
      SearchCase("none*", "error 2"),
      {Group::search, "missing\\*", [](const Fixture& f) { return Search(f.Win("missing\\*")); },
       "error 3"},
      {Group::search, "S\\ (ends in a separator)",
       [](const Fixture& f) { return Search(f.Win("S\\")); }, "error 2"},
      // Wine's FindFirstFile answers 123 here; the layer tells the file itself.
      {Group::search, "S\\a\\* (directory part is a file)",
       [](const Fixture& f) { return Search(f.Win("S\\a\\*")); }, "error 267"},
      {Group::search, "_findnext after the last entry",
       [](const Fixture& f) {
         crt::_finddata_t data{};
         const std::intptr_t handle = crt::_findfirst(f.Win("S\\a").c_str(), &data);
         if (handle == -1) return std::string("_findfirst failed");
         const std::string outcome = Outcome(crt::_findnext(handle, &data));
         crt::_findclose(handle);
         return outcome;
       },
       "-1 ENOENT 18"},

      // Full paths: nothing touches the disk.
      FullPathCase("C:\\a\\b", "C:\\a\\b"),
      FullPathCase("C:/a/b", "C:\\a\\b"),
      FullPathCase("C:\\\\a//\\b", "C:\\a\\b"),
      FullPathCase("C:\\a\\.\\b\\..\\c", "C:\\a\\c"),
      FullPathCase("C:\\..\\..\\a", "C:\\a"),
      FullPathCase("C:\\test.", "C:\\test"),
      FullPathCase("C:\\test   ", "C:\\test"),
      FullPathCase("C:\\test. . ", "C:\\test"),
      FullPathCase("C:\\test.\\file", "C:\\test\\file"),
      FullPathCase("C:\\test..\\file", "C:\\test..\\file",
                   "Wine removes one of an inner component's two trailing dots", "C:\\test.\\file"),
      FullPathCase("C:\\a \\", "C:\\a \\"),
      FullPathCase("C:\\a\\...", "C:\\a\\"),
      FullPathCase("C:\\a\\b\\", "C:\\a\\b\\"),
      FullPathCase("C:\\" KANJI_HYO "\\x", "C:\\" KANJI_HYO "\\x"),
      FullPathCase("C:\\" KANJI_HYO "\\..", "C:\\"),
      FullPathCase("x\\y", "{cwd}\\x\\y"),
      FullPathCase("", "{cwd}"),
      FullPathCase("..\\x", "{parent}x"),
      FullPathCase("\\x", "{drive}\\x"),
      FullPathCase("{drive}x", "{cwd}\\x"),

      // The C run-time's errors (errno and the last error) on files, directories, read-only
      // entries and the current directory.
      CrtCase("_mkdir of an existing directory", On("E\\mv", crt::_mkdir), "-1 EEXIST 183"),
      CrtCase("_mkdir over a file, in another case", On("E\\F", crt::_mkdir), "-1 EEXIST 183"),
      CrtCase("_mkdir below a missing directory", On("E\\missing\\new", crt::_mkdir),
              "-1 ENOENT 3"),
      CrtCase("_mkdir of a new name", On("E\\new", crt::_mkdir), "0"),
      CrtCase("_rmdir of a directory that is not empty", On("E\\d", crt::_rmdir),
              "-1 ENOTEMPTY 145"),
      CrtCase("_rmdir of a file", On("E\\f", crt::_rmdir), "-1 EINVAL 267"),
      CrtCase("_rmdir of a missing name", On("E\\missing", crt::_rmdir), "-1 ENOENT 2"),
      CrtCase("_rmdir of a read-only directory", On("E\\rodir", crt::_rmdir), "-1 EACCES 5",
              "Wine keeps no read-only attribute on directories, so it removes it", "0"),
      CrtCase(
          "_rmdir of the current directory",
          [](const Fixture& f) {
            crt::_chdir(f.Win("E\\cur").c_str());
            return crt::_rmdir(f.Win("E\\cur").c_str());
          },
          "-1 EACCES 32"),
      CrtCase("_rmdir of an empty directory", On("E\\empty", crt::_rmdir), "0"),
      CrtCase(
          "_mkdir of the current directory",
          [](const Fixture& f) {
            crt::_chdir(f.Win("E\\cur").c_str());
            return crt::_mkdir(f.Win("E\\cur").c_str());
          },
          "-1 EEXIST 183"),
      CrtCase(
          "rename of the current directory",
          [](const Fixture& f) {
            crt::_chdir(f.Win("E\\cur").c_str());
            return crt::rename(f.Win("E\\cur").c_str(), f.Win("E\\cur2").c_str());
          },
          "-1 EACCES 32"),
      CrtCase("_chmod of a read-only file with _S_IWRITE",
              On("E\\ro_chmod", [](const char* p) { return crt::_chmod(p, crt::_S_IWRITE); }), "0"),
      CrtCase("rename onto an existing directory", Rename("E\\f", "E\\d"), "-1 EEXIST 183"),
      CrtCase("rename onto an existing file in another case", Rename("E\\f", "E\\CASE"),
              "-1 EEXIST 183"),
      CrtCase("rename of a missing name", Rename("E\\missing", "E\\other"), "-1 ENOENT 2"),
      CrtCase("rename into a missing directory", Rename("E\\f", "E\\missing\\f"), "-1 ENOENT 3"),
      CrtCase("rename of a read-only file", Rename("E\\ro_mv", "E\\ro_moved"), "0"),
      CrtCase("rename that changes only the case", Rename("E\\case", "E\\CASE"), "0"),
      CrtCase("rename of a directory", Rename("E\\mv", "E\\moved"), "0"),
      CrtCase("remove of a read-only file", On("E\\ro", crt::remove), "-1 EACCES 5"),
      CrtCase("remove of a directory", On("E\\d", crt::remove), "-1 EACCES 5"),
      CrtCase("remove of a missing name", On("E\\missing", crt::remove), "-1 ENOENT 2"),
      CrtCase("remove below a missing directory", On("E\\missing\\x", crt::remove), "-1 ENOENT 3"),
      CrtCase("_chmod of a missing name",
              On("E\\missing", [](const char* p) { return crt::_chmod(p, crt::_S_IWRITE); }),
              "-1 ENOENT 2"),
      CrtCase("_access 0 of a missing name",
              On("E\\missing", [](const char* p) { return crt::_access(p, 0); }), "-1 ENOENT 2"),
      CrtCase("_access 2 of a read-only file",
              On("E\\ro", [](const char* p) { return crt::_access(p, 2); }), "-1 EACCES 5"),
      CrtCase("_access 4 of a read-only file",
              On("E\\ro", [](const char* p) { return crt::_access(p, 4); }), "0"),
      CrtCase("_access 2 of a read-only directory",
              On("E\\rodir2", [](const char* p) { return crt::_access(p, 2); }), "0"),
      CrtCase("_access 6 of a directory",
              On("E\\d", [](const char* p) { return crt::_access(p, 6); }), "0"),
      CrtCase("_chdir to a file", On("E\\f", crt::_chdir), "-1 EINVAL 267"),
      CrtCase("_chdir to a missing name", On("E\\missing", crt::_chdir), "-1 ENOENT 2"),
      CrtCase("_chdir to a directory", On("E\\d", crt::_chdir), "0"),
      CrtCase("remove of a file", On("E\\f", crt::remove), "0"),

      // Attributes after create, write, _chmod and rename ("normal" reads as 0).
      AttributeCase(
          "a file created and closed unwritten",
          [](const Fixture& f) {
            f.MakeFile("A\\new");
            return Attributes(f.Win("A\\new"));
          },
          "0x20"),
      AttributeCase(
          "a file written after its archive bit was cleared",
          [](const Fixture& f) {
            f.MakeFile("A\\written");
            const std::string path = f.Win("A\\written");
            CFileStatus status;
            CFile::GetStatus(path.c_str(), status);
            status.m_attribute = CFile::normal;
            CFile::SetStatus(path.c_str(), status);
            const std::string cleared = Attributes(path);
            CFile file(path.c_str(), CFile::modeWrite);
            file.Write("x", 1);
            file.Close();
            return cleared + " then " + Attributes(path);
          },
          "0x00 then 0x20", "Wine keeps no archive bit: every file reads as archived",
          "0x20 then 0x20"),
      AttributeCase(
          "a file after _chmod without and with _S_IWRITE",
          [](const Fixture& f) {
            f.MakeFile("A\\chmod");
            const std::string path = f.Win("A\\chmod");
            crt::_chmod(path.c_str(), crt::_S_IREAD);
            const std::string readOnly = Attributes(path);
            crt::_chmod(path.c_str(), crt::_S_IREAD | crt::_S_IWRITE);
            return readOnly + " then " + Attributes(path);
          },
          "0x21 then 0x20"),
      AttributeCase(
          "a read-only file renamed",
          [](const Fixture& f) {
            crt::rename(f.Win("E\\ro_mv").c_str(), f.Win("A\\ro_moved").c_str());
            return Attributes(f.Win("A\\ro_moved"));
          },
          "0x21"),
      AttributeCase(
          "a hidden file renamed",
          [](const Fixture& f) {
            crt::rename(f.Win("E\\hidden_mv").c_str(), f.Win("A\\hidden_moved").c_str());
            return Attributes(f.Win("A\\hidden_moved"));
          },
          "0x22"),
      AttributeCase(
          "a new directory, then after _chmod without _S_IWRITE",
          [](const Fixture& f) {
            f.MakeDir("A\\dir");
            const std::string path = f.Win("A\\dir");
            const std::string created = Attributes(path);
            crt::_chmod(path.c_str(), crt::_S_IREAD);
            const std::string readOnly = Attributes(path);
            crt::_chmod(path.c_str(), crt::_S_IWRITE);
            return created + " then " + readOnly;
          },
          "0x10 then 0x11", "Wine keeps no read-only attribute on directories", "0x10 then 0x10"),
  };
  return table;
}

class WindowsSemantics : public ::testing::Test {
 protected:
  void RunGroup(Group group) {
    const bool underWine = RunningUnderWine();
    for (const Case& c : Table()) {
      if (c.group != group) continue;
      const bool wineDeparts = underWine && c.wine != nullptr;
      const std::string expected = Expanded(wineDeparts ? c.wine : c.windows);
      EXPECT_EQ(c.run(fixture_), expected)
          << c.what
          << (wineDeparts ? std::string(" (Wine: ") + c.wineDeparture + ")" : std::string());
    }
  }

  Fixture fixture_;
};

TEST_F(WindowsSemantics, Searches) { RunGroup(Group::search); }

TEST_F(WindowsSemantics, FullPaths) {
  StayInDirectory stay;
  ASSERT_EQ(crt::_chdir(fixture_.Win("F").c_str()), 0);
  RunGroup(Group::fullPath);
}

TEST_F(WindowsSemantics, ErrorsOfTheRunTimesFileCalls) { RunGroup(Group::errors); }

TEST_F(WindowsSemantics, Attributes) { RunGroup(Group::attributes); }

}  // namespace
