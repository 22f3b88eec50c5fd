// Hostile input through the public operations: paths at and past their limits, drives that are not
// mapped, network paths, forbidden characters, kinds outside the tables, names that try to leave
// the project, links that lead out of the tree, a file held by another process, damaged program
// files and information files of every length. Each call answers with a recorded failure or its
// ordinary result, and touches nothing it should not.

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dtesk/dtesk.h"
#include "dtesk/tables.h"
#include "formats/zaqe/config_image.h"
#include "formats/zaqr/information_file.h"
#include "platform/platform.h"
#include "reliability/reliability_fixtures.h"
#include "reliability/tree_snapshot.h"
#include "support/temp_tree.h"

extern char** environ;

namespace dtesk::test {
namespace {

constexpr LONG kBadPath = 123;

// The six handlers as the host holds them, each with its own kind table.
struct AnyHandler {
  const char* name;
  std::unique_ptr<VEZTeskRawFileHandler> handler;
  const S_RawFileInf* kinds;
};

std::vector<AnyHandler> AllHandlers() {
  std::vector<AnyHandler> all;
  all.push_back(
      {"ZAQR", std::make_unique<VEZTeskZAQRFileHandler>(), VEZTeskZAQRFileHandler::m_lpbExpName});
  all.push_back(
      {"ZAQE", std::make_unique<VEZTeskZAQEFileHandler>(), VEZTeskZAQEFileHandler::m_lpbExpName});
  all.push_back({"ZAQKYN", std::make_unique<VEZTeskZAQKYNFileHandler>(),
                 VEZTeskZAQKYNFileHandler::m_lpbExpName});
  all.push_back({"ZAQKYM", std::make_unique<VEZTeskZAQKYMFileHandler>(),
                 VEZTeskZAQKYMFileHandler::m_lpbExpName});
  all.push_back(
      {"ZAQM", std::make_unique<VEZTeskZAQMFileHandler>(), VEZTeskZAQMFileHandler::m_lpbExpName});
  all.push_back(
      {"UNIV", std::make_unique<VEZTeskUNIVFileHandler>(), VEZTeskUNIVFileHandler::m_lpbExpName});
  return all;
}

VEZTeskRawFileHandler_Abstruct& Host(AnyHandler& h) { return *h.handler; }

// A kind of the table whose row is valid and has no fixed name (files named by the caller).
SHORT NamedKind(const S_RawFileInf* kinds) {
  const std::size_t size = engine::KindTableSize(kinds);
  for (std::size_t kind = 1; kind < size; ++kind) {
    if (kinds[kind].bValid && kinds[kind].lpszName == nullptr) return static_cast<SHORT>(kind);
  }
  return 0;
}

class HostileInput : public ::testing::Test {
 protected:
  platform::SavedCurrentDirectory savedDirectory;
  TempTree tree;
};

TEST_F(HostileInput, KindsOutsideEveryTableAreRefused) {
  tree.WriteFile("PRJ/X");
  const Snapshot before = TakeSnapshot(tree, "");
  for (AnyHandler& h : AllHandlers()) {
    const auto size = static_cast<SHORT>(engine::KindTableSize(h.kinds));
    ASSERT_GT(size, 0) << h.name;
    for (const SHORT kind : {SHORT{-1}, size, SHORT{32767}}) {
      SCOPED_TRACE(std::string(h.name) + " kind " + std::to_string(kind));
      CString name = "X";
      CString project = tree.Win("PRJ/").c_str();
      VEZTeskCFile* file = reinterpret_cast<VEZTeskCFile*>(&name);
      LONG length = -7;
      EXPECT_FALSE(Host(h).Open(&file, &length, kReadMode, &name, kind, &project));
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(length, -7);

      h.handler->ResetError();
      EXPECT_FALSE(Host(h).Delete(&name, kind, &project));
      EXPECT_EQ(h.handler->GetLastDTeskErrorCode(), 2U);

      h.handler->ResetError();
      CStringArray list;
      list.Add("stale");
      EXPECT_FALSE(Host(h).GetFileList(&list, kind, &project));
      EXPECT_EQ(h.handler->GetLastDTeskErrorCode(), 2U);

      CTime time;
      LONG fileSize = 0;
      EXPECT_FALSE(Host(h).GetFileInf(&time, &fileSize, &name, kind, &project));

      int found = -1;
      EXPECT_FALSE(
          Host(h).Found(const_cast<S_RawFileInf*>(h.kinds), &name, kind, &project, &found));
      EXPECT_EQ(h.handler->GetLastDTeskErrorCode(), 2U);

      unsigned char header[64];
      h.handler->ResetError();
      EXPECT_FALSE(Host(h).GetCommonHeader(&name, kind, &project, header, h.kinds));
      EXPECT_EQ(h.handler->GetLastDTeskErrorCode(), 2U);
    }
  }
  EXPECT_EQ(Difference(before, TakeSnapshot(tree, "")), "");
}

// A file name is a name: one holding a separator, a drive colon or a parent step never reaches a
// file outside the project, for reading, writing or deleting.
TEST_F(HostileInput, FileNamesCannotLeaveTheProject) {
  tree.WriteFile("PRJ/inside.cuv", "inside");
  tree.WriteFile("victim.cuv", "victim");
  tree.WriteFile("PRJ/sub/victim.cuv", "victim below");
  const Snapshot before = TakeSnapshot(tree, "");
  const char* const names[] = {"..\\victim", "../victim",  "sub\\victim", "sub/victim",
                               "T:victim",   "T:\\victim", "..",          "."};
  for (AnyHandler& h : AllHandlers()) {
    const SHORT kind = NamedKind(h.kinds);
    for (const char* hostile : names) {
      SCOPED_TRACE(std::string(h.name) + " name " + hostile);
      CString name = hostile;
      CString project = tree.Win("PRJ/").c_str();
      for (const SHORT mode : {kReadMode, kWriteBackMode}) {
        VEZTeskCFile* file = nullptr;
        LONG length = 0;
        h.handler->ResetError();
        EXPECT_FALSE(Host(h).Open(&file, &length, mode, &name, kind, &project));
        EXPECT_EQ(file, nullptr);
        if (file != nullptr) Host(h).Close(file);
      }
      h.handler->ResetError();
      EXPECT_FALSE(Host(h).Delete(&name, kind, &project));
      int cause = 0;
      LONG osError = 0;
      EXPECT_TRUE(
          h.handler->GetCorrFileErrorInfo(&cause, &osError, nullptr, nullptr, nullptr, nullptr));
      EXPECT_EQ(osError, kBadPath);
    }
  }
  EXPECT_EQ(Difference(before, TakeSnapshot(tree, "")), "");
}

// Rename gives the last component a new name; a new name that would move the directory elsewhere
// is refused and nothing moves.
TEST_F(HostileInput, RenameRefusesNamesThatMoveTheDirectory) {
  tree.WriteFile("WORK/PRJ/a.txt", "a");
  const Snapshot before = TakeSnapshot(tree, "");
  VEZTeskZAQRFileHandler handler;
  for (const char* hostile : {"..\\OUT", "../OUT", "sub\\OUT", "T:OUT", "T:\\OUT", "..", ".", ""}) {
    SCOPED_TRACE(hostile);
    CString path = tree.Win("WORK/PRJ").c_str();
    CString name = hostile;
    EXPECT_FALSE(handler.RenameProjectDir(&path, &name, 0));
    EXPECT_TRUE(handler.IsFileError());
  }
  EXPECT_EQ(Difference(before, TakeSnapshot(tree, "")), "");
}

// Names with characters that Windows forbids: the directory check refuses them before anything is
// made, and files of such names cannot be opened.
TEST_F(HostileInput, ForbiddenCharacters) {
  tree.MakeDir("WORK");
  for (const char* hostile : {"a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
                              "a\x01"
                              "b",
                              "a:b"}) {
    SCOPED_TRACE(hostile);
    VEZTeskZAQRFileHandler zaqr;
    CString path = tree.Win("WORK").c_str();
    CString name = hostile;
    ZaqrPrjInf info{1, "Title", "", 0};
    EXPECT_FALSE(static_cast<VEZTeskRawFileHandler_Abstruct&>(zaqr).CreateProjectDir(&path, &name,
                                                                                     2, &info));
    EXPECT_NE(zaqr.GetErrorType(), VEZTeskErrorHandler::noError);

    VEZTeskZAQMFileHandler zaqm;
    CString file = hostile;
    CString project = tree.Win("WORK/").c_str();
    VEZTeskCFile* opened = nullptr;
    LONG length = 0;
    EXPECT_FALSE(
        zaqm.Open(&opened, &length, kWriteBackMode, &file, NamedKind(zaqm.m_lpbExpName), &project));
    EXPECT_TRUE(zaqm.IsFileError());
  }
  EXPECT_TRUE(tree.List("WORK").empty());
}

// Paths longer than the host's classification allows, and longer than a Windows path may be.
TEST_F(HostileInput, PathLengthLimits) {
  // "T:\" + components of 9 letters and a separator, cut to the wanted length.
  const auto pathOf = [](std::size_t length) {
    std::string path = "T:";
    while (path.size() < length) path += "\\DIRECTORY";
    path.resize(length);
    if (path.back() == '\\') path.back() = 'X';
    return path;
  };
  for (const std::size_t length : {150, 151}) {
    SCOPED_TRACE(length);
    for (AnyHandler& h : AllHandlers()) {
      if (std::string(h.name) == "UNIV" || std::string(h.name) == "ZAQM") continue;
      SCOPED_TRACE(h.name);
      CString path = pathOf(length).c_str();
      LONG pathKind = -1;
      CTime time;
      CString leaf, cpuName, project, sub, projectTitle, subTitle, extra;
      USHORT cpuType = 0;
      h.handler->ResetError();
      const int result = Host(h).GetProjectAttr(&path, &pathKind, &time, &leaf, &cpuType, &cpuName,
                                                &project, &sub, &projectTitle, &subTitle, &extra);
      if (length > 150) {
        EXPECT_FALSE(result);
        EXPECT_EQ(h.handler->GetLastDTeskErrorCode(), 518U);
      } else {
        EXPECT_NE(h.handler->GetLastDTeskErrorCode(), 518U);
      }
    }
  }

  VEZTeskZAQRFileHandler handler;
  for (const std::size_t length : {259, 260, 261, 300, 1000}) {
    SCOPED_TRACE(length);
    // A file path of that length: project path + name + ".cuv".
    const std::string project = pathOf(length - 10).substr(0, length - 10) + "\\";
    CString projectPath = project.c_str();
    CString name = "PROG1";
    VEZTeskCFile* file = nullptr;
    LONG size = 0;
    EXPECT_FALSE(handler.Open(&file, &size, kWriteBackMode, &name, 5, &projectPath));
    EXPECT_TRUE(handler.IsFileError());

    CString directory = pathOf(length).c_str();
    CString noName;
    const int created =
        handler.VEZTeskRawFileHandler::CreateProjectDir(&directory, &noName, 3, nullptr);
    if (length >= 260) {
      EXPECT_FALSE(created);
      EXPECT_NE(handler.GetErrorType(), VEZTeskErrorHandler::noError);
    }
  }
}

// Paths on a drive that is not mapped, and network paths, name nothing: every operation fails with
// a recorded failure and none looks before the first character of the path.
TEST_F(HostileInput, UnmappedDrivesAndNetworkPaths) {
  for (const char* base : {"Q:\\PRJ", "\\\\server\\share\\PRJ", "\\\\server", "\\\\", "Q:"}) {
    SCOPED_TRACE(base);
    VEZTeskZAQRFileHandler handler;
    CString project = (std::string(base) + "\\").c_str();
    CString name = "PROG";
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    EXPECT_FALSE(handler.Open(&file, &length, kReadMode, &name, 5, &project));
    EXPECT_FALSE(handler.Delete(&name, 5, &project));
    EXPECT_TRUE(handler.IsFileError());

    CString path = base;
    CString newName = "NEW";
    EXPECT_FALSE(handler.VEZTeskRawFileHandler::CreateProjectDir(&path, &newName, 3, nullptr));
    CString directory = base;
    EXPECT_FALSE(handler.RenameProjectDir(&directory, &newName, 0));
    CString source = (std::string(base) + "\\a.txt").c_str();
    CString target = tree.Win().c_str();
    EXPECT_FALSE(handler.CopyFileA(&source, &target));
    const S_PrjFileWild* wildcards = nullptr;
    CString clear = base;
    EXPECT_FALSE(handler.ClearProjectDir(&clear, 1, 5, &wildcards));
    EXPECT_TRUE(handler.IsFileError());

    LONG pathKind = -1;
    CTime time;
    CString attrPath = base, leaf, cpuName, projectName, sub, projectTitle, subTitle, extra;
    USHORT cpuType = 0;
    handler.GetProjectAttr(&attrPath, &pathKind, &time, &leaf, &cpuType, &cpuName, &projectName,
                           &sub, &projectTitle, &subTitle, &extra);
  }
  EXPECT_TRUE(tree.List("").empty());
}

// Links that lead out of the tree: a clear or delete removes the link itself and never what it
// leads to; a copy that meets a link back into its own source ends when its depth is used up.
TEST_F(HostileInput, LinksOutOfTheTree) {
  tree.WriteFile("OUT/keep.txt", "keep");
  tree.WriteFile("OUT/dir/keep2.txt", "keep");
  const auto build = [&] {
    tree.WriteFile("PRJ/a.txt", "a");
    tree.MakeDir("PRJ/sub");
    ASSERT_EQ(::symlink(tree.Posix("OUT").c_str(), tree.Posix("PRJ/sub/dirlink").c_str()), 0);
    ASSERT_EQ(::symlink(tree.Posix("OUT/keep.txt").c_str(), tree.Posix("PRJ/filelink").c_str()), 0);
  };
  const Snapshot outside = TakeSnapshot(tree, "OUT");
  VEZTeskZAQRFileHandler handler;
  const S_PrjFileWild* wildcards = nullptr;

  build();
  CString path = tree.Win("PRJ").c_str();
  EXPECT_TRUE(handler.ClearDir_File(&path, 1, "", 10));
  EXPECT_TRUE(tree.List("PRJ").empty());
  EXPECT_EQ(Difference(outside, TakeSnapshot(tree, "OUT")), "");

  EXPECT_TRUE(handler.DeleteProjectDir(&path, 1, 10, &wildcards));
  build();
  EXPECT_TRUE(handler.DeleteProjectDir(&path, 1, 10, &wildcards));
  EXPECT_FALSE(tree.Exists("PRJ"));
  EXPECT_EQ(Difference(outside, TakeSnapshot(tree, "OUT")), "");

  VEZTeskZAQMFileHandler zaqm;
  tree.WriteFile("ZPRJ/ZAQM.SOM", "som");
  tree.MakeDir("ZPRJ/Resource");
  ASSERT_EQ(::symlink(tree.Posix("OUT").c_str(), tree.Posix("ZPRJ/Resource/Others").c_str()), 0);
  CString zaqmPath = tree.Win("ZPRJ").c_str();
  zaqm.DeleteProjectDir(&zaqmPath, 3, 10, &wildcards);
  EXPECT_EQ(Difference(outside, TakeSnapshot(tree, "OUT")), "");

  // A source holding a link to itself.
  tree.WriteFile("SRC/s.txt", "s");
  ASSERT_EQ(::symlink(tree.Posix("SRC").c_str(), tree.Posix("SRC/loop").c_str()), 0);
  tree.MakeDir("DST");
  const Snapshot source = TakeSnapshot(tree, "SRC");
  CString from = tree.Win("SRC").c_str();
  CString to = tree.Win("DST").c_str();
  handler.CopyDir_File(&from, &to, 1, "", 6, 0);
  EXPECT_EQ(Difference(source, TakeSnapshot(tree, "SRC")), "");
  EXPECT_EQ(Difference(outside, TakeSnapshot(tree, "OUT")), "");
}

// A copy whose target directory holds a link of the copied file's name replaces what is in the
// target directory; the file the link leads to, outside the target, keeps its content.
TEST_F(HostileInput, CopyDoesNotWriteThroughALinkInTheTarget) {
  tree.WriteFile("SRC/a.txt", "new content");
  tree.WriteFile("OUT/victim.txt", "victim");
  tree.MakeDir("DST");
  ASSERT_EQ(::symlink(tree.Posix("OUT/victim.txt").c_str(), tree.Posix("DST/a.txt").c_str()), 0);
  VEZTeskZAQRFileHandler handler;
  CString source = tree.Win("SRC/a.txt").c_str();
  CString target = tree.Win("DST").c_str();
  handler.CopyFileA(&source, &target);
  EXPECT_EQ(tree.ReadFile("OUT/victim.txt"), "victim");
}

// A second process that holds a file open with exclusive sharing until it is stopped.
class HeldFile {
 public:
  HeldFile(const TempTree& tree, const std::string& windowsPath) {
    const char* binDir = std::getenv("DTESK_TEST_BIN_DIR");
    const std::string probe = std::string(binDir != nullptr ? binDir : ".") + "/bin/fs_share_probe";
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::string drive(1, tree.Drive());
    std::vector<std::string> args = {probe, drive, tree.PosixRoot(), "hold", windowsPath, "16"};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&m_pid, probe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_stdin = toChild[1];
    if (spawned != 0) {
      m_pid = -1;
      ::close(fromChild[0]);
      return;
    }
    char answer[32] = {};
    const ssize_t got = ::read(fromChild[0], answer, sizeof answer - 1);
    ::close(fromChild[0]);
    m_ready = got > 0 && std::string(answer).starts_with("ready");
  }
  ~HeldFile() {
    if (m_stdin >= 0) ::close(m_stdin);
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool Ready() const { return m_ready; }

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  bool m_ready = false;
};

TEST_F(HostileInput, AFileHeldExclusivelyByAnotherProcess) {
  const std::string packed = kProgramHeader + std::string(
                                                  "\x04"
                                                  "ab"
                                                  "\x00",
                                                  4);
  tree.WriteFile("PRJ/PROG.cuv", packed);
  tree.MakeDir("DST");
  auto held = std::make_unique<HeldFile>(tree, tree.Win("PRJ/PROG.cuv"));
  ASSERT_TRUE(held->Ready());
  const auto expectSharingViolation = [](VEZTeskErrorHandler& handler) {
    LONG osError = 0;
    EXPECT_TRUE(
        handler.GetCorrFileErrorInfo(nullptr, &osError, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(osError, 32);
  };

  VEZTeskZAQRFileHandler handler;
  CString name = "PROG";
  CString project = tree.Win("PRJ/").c_str();
  for (const SHORT mode : {kReadMode, kWriteBackMode}) {
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    EXPECT_FALSE(handler.Open(&file, &length, mode, &name, 5, &project));
    expectSharingViolation(handler);
    EXPECT_FALSE(
        handler.OpenExpanded(kConvertingKinds, &file, &length, kReadMode, &name, 5, &project));
    expectSharingViolation(handler);
  }
  // A write-back is refused and leaves the file as it was.
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(
      handler.OpenExpanded(kConvertingKinds, &file, &length, kWriteBackMode, &name, 5, &project));
  std::string plain = kProgramHeader +
                      "\x05"
                      "xyz"
                      "\x05";
  ASSERT_TRUE(handler.Write(file, reinterpret_cast<unsigned char*>(plain.data()),
                            static_cast<LONG>(plain.size())));
  EXPECT_FALSE(handler.Close(file));
  expectSharingViolation(handler);
  EXPECT_EQ(tree.ReadFile("PRJ/PROG.cuv"), packed);

  EXPECT_FALSE(handler.Delete(&name, 5, &project));
  expectSharingViolation(handler);
  CString source = tree.Win("PRJ/PROG.cuv").c_str();
  CString target = tree.Win("DST").c_str();
  EXPECT_FALSE(handler.CopyFileA(&source, &target));
  expectSharingViolation(handler);
  CString directory = tree.Win("PRJ").c_str();
  EXPECT_FALSE(handler.ClearDir_File(&directory, 1, "", 5));
  expectSharingViolation(handler);
  EXPECT_EQ(tree.ReadFile("PRJ/PROG.cuv"), packed);

  // Once the other process lets go, closing the file again writes it back.
  held.reset();
  EXPECT_TRUE(handler.Close(file));
  EXPECT_EQ(tree.ReadFile("PRJ/PROG.cuv"), kProgramHeader + std::string("\x05"
                                                                        "xyz"
                                                                        "\x00",
                                                                        5));
}

// Patterns given by the caller are matched in time proportional to pattern and name, however many
// stars they hold: a matcher that backtracks over every way of placing the stars would not finish
// these two operations.
TEST_F(HostileInput, PatternsOfManyStarsAnswerAtOnce) {
  const std::string name(200, 'a');
  tree.WriteFile("PRJ/" + name + ".txt", "a");
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a";
  pattern += "*b";
  VEZTeskZAQRFileHandler handler;
  CString directory = tree.Win("PRJ").c_str();
  EXPECT_TRUE(handler.ClearDir_File(&directory, 3, pattern.c_str(), 5));
  CString target = tree.Win("PRJ").c_str();
  EXPECT_FALSE(handler.CopyDir_File(&directory, &target, 3, (pattern + "*").c_str(), 5, 1));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 261U);
  EXPECT_EQ(tree.List("PRJ"), std::vector<std::string>{name + ".txt"});
}

// Damaged packed program files fail the open with 513 and leave no temporary copy open.
TEST_F(HostileInput, DamagedPackedFiles) {
  struct Case {
    const char* comment;
    std::string packed;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one byte", "\x06"},
      {"cut inside the header", kProgramHeader.substr(0, 7)},
      {"cut inside a record", kProgramHeader + std::string{'\x09', 'a', 'b', 'c'}},
      {"no end byte", kProgramHeader + std::string{'\x04', 'a', 'b', '\x03', 'x'}},
      {"record length 1", kProgramHeader + std::string{'\x01', '\x00'}},
      {"header block of length 0",
       kProgramHeader.substr(0, 6) + std::string{'\x00', '\x04', 'a', 'b', '\x00'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    tree.WriteFile("PRJ/PROG.cuv", c.packed);
    VEZTeskZAQRFileHandler handler;
    CString name = "PROG";
    CString project = tree.Win("PRJ/").c_str();
    VEZTeskCFile* file = nullptr;
    LONG length = -1;
    EXPECT_FALSE(
        handler.OpenExpanded(kConvertingKinds, &file, &length, kReadMode, &name, 5, &project));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(handler.GetLastDTeskErrorCode(), 513U);
    EXPECT_EQ(tree.ReadFile("PRJ/PROG.cuv"), c.packed);
  }
}

// Information files of every length from 0 to 128 bytes, cut from well-formed ones, read by the
// attribute walks of the ZAQR, ZAQE and ZAQKY handlers.
TEST_F(HostileInput, InformationFilesOfEveryLength) {
  const std::vector<BYTE> project = zaqr::InformationFileImage({1, "Plant", "", 0}, 0, "");
  const std::vector<BYTE> sub = zaqr::InformationFileImage({2, "Cell", "", 0}, 0x0013, "ZQ-22");
  const std::string zaqrProject(project.begin(), project.end());
  const std::string zaqrSub = std::string(sub.begin(), sub.end()) + std::string(56, '\xFF');
  const std::string cnf = zaqe::ComposeSubProjectCnf({"G10", "30", "XG2"}, "Sub title", "Second") +
                          std::string(10, ' ');
  const std::string motion = "CPU=MCU0416\nOS=MCOS3\nAXIS=8\nBLOCK=16\n" + std::string(92, 'x');
  const std::string program = zaqrSub;

  VEZTeskZAQRFileHandler zaqrHandler;
  VEZTeskZAQEFileHandler zaqeHandler;
  VEZTeskZAQKYNFileHandler zaqkyHandler;
  const auto classify = [](VEZTeskRawFileHandler_Abstruct& handler, const std::string& path) {
    CString p = path.c_str();
    LONG pathKind = -1;
    CTime time;
    CString leaf, cpuName, projectName, subName, projectTitle, subTitle, extra;
    USHORT cpuType = 0;
    handler.GetProjectAttr(&p, &pathKind, &time, &leaf, &cpuType, &cpuName, &projectName, &subName,
                           &projectTitle, &subTitle, &extra);
    EXPECT_LE(projectTitle.GetLength(), 32);
    EXPECT_LE(subTitle.GetLength(), 32);
    EXPECT_LE(cpuName.GetLength(), 64);
  };
  for (std::size_t length = 0; length <= 128; ++length) {
    SCOPED_TRACE(length);
    tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/ZAQR.DAT", zaqrProject.substr(0, length));
    tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/CPU1/ZAQ.DAT", zaqrSub.substr(0, length));
    classify(zaqrHandler, tree.Win("TOOLS/Zaqr/usr/PLANT1/CPU1"));
    classify(zaqrHandler, tree.Win("TOOLS/Zaqr/usr/PLANT1"));

    tree.WriteFile("tools/zaq/usr/PLANT1/ZAQE.CNF",
                   zaqe::ComposeProjectCnf("Plant").substr(0, length));
    tree.WriteFile("tools/zaq/usr/PLANT1/MOTION/ZAQE.CNF", cnf.substr(0, length));
    tree.WriteFile("tools/zaq/usr/PLANT1/MOTION/HOBT.CNF", motion.substr(0, length));
    classify(zaqeHandler, tree.Win("tools/zaq/usr/PLANT1/MOTION"));

    tree.WriteFile("WORK/DIR/ABC.RZT", program.substr(0, length));
    classify(zaqkyHandler, tree.Win("WORK/DIR/ABC.RZT"));
  }
}

// A CPU-name block that claims 255 bytes, more than the file holds, gives no name.
TEST_F(HostileInput, CpuNameBlockLongerThanTheFile) {
  const std::vector<BYTE> image = zaqr::InformationFileImage({2, "Cell", "", 0}, 0x0013, "ZQ-22");
  std::string sub(image.begin(), image.end());
  sub[64] = '\xFF';
  sub[65] = '\x00';
  const std::vector<BYTE> project = zaqr::InformationFileImage({1, "Plant", "", 0}, 0, "");
  tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/ZAQR.DAT", std::string(project.begin(), project.end()));
  tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/CPU1/ZAQ.DAT", sub);
  VEZTeskZAQRFileHandler handler;
  CString path = tree.Win("TOOLS/Zaqr/usr/PLANT1/CPU1").c_str();
  LONG pathKind = -1;
  CTime time;
  CString leaf, cpuName = "stale", projectName, subName, projectTitle, subTitle, extra;
  USHORT cpuType = 0;
  EXPECT_TRUE(handler.GetProjectAttr(&path, &pathKind, &time, &leaf, &cpuType, &cpuName,
                                     &projectName, &subName, &projectTitle, &subTitle, &extra));
  EXPECT_STREQ(subTitle, "Cell");
  EXPECT_EQ(cpuType, 0x0022);
}

}  // namespace
}  // namespace dtesk::test
