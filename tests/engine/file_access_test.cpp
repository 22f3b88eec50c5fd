/*
 * Opens, reads, writes and closes project files through a handler and checks the result on disk.
 * Two kinds carry most tests: kind 7 is a plain file worked on under its own name, kind 3 is
 * stored converted and worked on through an unpacked temporary copy that a close packs back after
 * writing. The fixture sends temporary copies into its scratch tree, so a test can count them and
 * see when they vanish. Counters and failure switches in the test handler show when the converter
 * ran, and injected faults stand in for disk errors where the platform layer has that seam.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/fs/fault_injection.h"

#include "engine/test_handler.h"
#include "support/os.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

// The bits follow MFC's CFile flags: 0x1011 is modeCreate (0x1000), shareExclusive (0x10) and
// modeWrite (0x1) together.
constexpr SHORT kRead = 0;
constexpr SHORT kSharedRead = 0x40;
constexpr SHORT kCreateWrite = 0x1011;

// The constructor changes the environment of the whole process, so the destructor has to put it
// back before another test runs.
class FileAccess : public ::testing::Test {
 protected:
  // Temporary copies go to the tree's "tmp", where the tests can see them.
  FileAccess() : project(tree.Win("P") + "\\") {
    // The value is copied into a string at once, because the pointer getenv returns may go stale
    // when the variable is set below.
    const char* previous = std::getenv(TemporaryDirectoryVariable());
    if (previous) savedTmpDir = previous;
    tree.MakeDir("tmp");
    SetEnvironment(TemporaryDirectoryVariable(), tree.Posix("tmp").c_str());
  }
  ~FileAccess() override {
    // An empty saved string stands for "was not set", and nullptr is passed for it.
    SetEnvironment(TemporaryDirectoryVariable(),
                   savedTmpDir.empty() ? nullptr : savedTmpDir.c_str());
  }

  // Returns the handler's own result, with project as the directory that the kind's subdirectory
  // and the name are added to.
  int OpenFile(VEZTeskCFile** file, LONG* length, SHORT mode, const char* name, SHORT kind) {
    CString fileName(name);
    return handler.Open(file, length, mode, &fileName, kind, &project);
  }

  // Reads until a call delivers zero bytes. The buffer is kept at four bytes so that even short
  // contents take several calls and the file position has to advance: "plain text" needs 4 + 4 + 2
  // bytes and then the empty read.
  std::string ReadAll(VEZTeskCFile* file) {
    std::string content;
    unsigned char buffer[4];
    // Starts at 1 only to enter the loop; Read overwrites it.
    for (LONG read = 1; read != 0;) {
      EXPECT_TRUE(handler.Read(file, buffer, sizeof buffer, &read));
      content.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(read));
    }
    return content;
  }

  // The order matters: project is built from tree, and handler comes last so that it is destroyed
  // first and closes leftover files while the tree still exists.
  TempTree tree;
  std::string savedTmpDir;
  CString project;
  TestHandler handler;
};

// The name is given in capitals although the file on disk is "main.src": the lookup ignores case,
// and m_strRealPath keeps the caller's spelling.
TEST_F(FileAccess, ReadModesGiveTheLengthAndReadToTheEnd) {
  tree.WriteFile("P/Prog/main.src", "plain text");
  for (SHORT mode : {kRead, kSharedRead}) {
    VEZTeskCFile* file = nullptr;
    // A value no file can have, so that the 10 below must come from Open.
    LONG length = -1;
    ASSERT_TRUE(OpenFile(&file, &length, mode, "MAIN", 7));
    EXPECT_EQ(length, 10);
    EXPECT_EQ(file->m_nKind, 7);
    EXPECT_EQ(file->m_nOpenMode, mode);
    EXPECT_EQ(file->m_bExpanded, 0);
    EXPECT_EQ(file->m_strRealPath, project + "Prog\\MAIN.src");
    EXPECT_EQ(ReadAll(file), "plain text");
    EXPECT_EQ(handler.OpenFileCount(), 1);
    EXPECT_TRUE(handler.Close(file));
    EXPECT_EQ(handler.OpenFileCount(), 0);
  }
  // A plain kind never goes through the converter.
  EXPECT_EQ(handler.readCalls, 0);
}

// The length is an output of the read modes only; here the caller's -7 must survive.
TEST_F(FileAccess, CreateWriteModeLeavesTheLengthAlone) {
  tree.MakeDir("P/Prog");
  VEZTeskCFile* file = nullptr;
  LONG length = -7;
  ASSERT_TRUE(OpenFile(&file, &length, kCreateWrite, "new", 7));
  EXPECT_EQ(length, -7);
  unsigned char data[] = {'a', 'b', 'c'};
  EXPECT_TRUE(handler.Write(file, data, 3));
  EXPECT_TRUE(handler.Close(file));
  EXPECT_EQ(tree.ReadFile("P/Prog/new.src"), "abc");
}

// Kind 2 has a row that is not valid, the others lie outside the eight rows. Open then fails
// without recording an error, unlike Found and Delete, which record code 2 for such kinds.
TEST_F(FileAccess, KindsWithoutAValidRowOpenNothingAndRecordNothing) {
  tree.WriteFile("P/a.x", "x");
  for (SHORT kind : {SHORT{2}, SHORT{-1}, SHORT{8}, SHORT{500}}) {
    handler.ResetError();
    // A non-null pointer that is never dereferenced; it proves that a failing Open sets the
    // caller's pointer to null.
    VEZTeskCFile* file = reinterpret_cast<VEZTeskCFile*>(&handler);
    LONG length = -1;
    EXPECT_FALSE(OpenFile(&file, &length, kRead, "a", kind)) << kind;
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::noError);
  }
  // The row itself looks usable, but the engine was not told of this table, so kind 0 has no row
  // in it.
  const S_RawFileInf unregistered[] = {{TRUE, "", nullptr, ".x", 0, 0}};
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  CString name("a");
  EXPECT_FALSE(handler.OpenExpanded(unregistered, &file, &length, kRead, &name, 0, &project));
  EXPECT_EQ(handler.OpenFileCount(), 0);
}

TEST_F(FileAccess, AMissingFileIsRecordedUnderItsKind) {
  tree.MakeDir("P/Prog");
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  EXPECT_FALSE(OpenFile(&file, &length, kRead, "none", 7));
  EXPECT_EQ(file, nullptr);
  const VEZTeskFailure& failure = handler.LastFailure();
  EXPECT_EQ(failure.type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(failure.cause, CFileException::fileNotFound);
  // 2 is the Windows code for a file not found, expected on each platform.
  EXPECT_EQ(failure.osError, 2);
  EXPECT_EQ(failure.kind, 7);
  EXPECT_EQ(failure.value, 1);
  EXPECT_EQ(failure.level, 5);
}

// The create mode makes a wrong acceptance visible, since it would replace a file. From P\Prog\,
// "..\..\secret" leads to secret.src at the top of the tree. A separator alone is enough for
// refusal: "sub\x" would stay inside the project and is still turned down.
TEST_F(FileAccess, ANameThatWouldLeaveTheProjectIsRefused) {
  tree.WriteFile("secret.src", "keep");
  tree.WriteFile("P/Prog/x.src", "keep");
  for (const char* name : {"..\\..\\secret", "../../secret", "T:x", ".", "..", "sub\\x"}) {
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    EXPECT_FALSE(OpenFile(&file, &length, kCreateWrite, name, 7)) << name;
    const VEZTeskFailure& failure = handler.LastFailure();
    EXPECT_EQ(failure.cause, CFileException::badPath) << name;
    // 123 is the Windows code for an invalid name.
    EXPECT_EQ(failure.osError, 123) << name;
    EXPECT_EQ(failure.fileName, name);
    EXPECT_EQ(failure.kind, 7);
  }
  EXPECT_EQ(tree.ReadFile("secret.src"), "keep");
  EXPECT_EQ(handler.OpenFileCount(), 0);
}

// The stored file is 18 bytes; without the 7 bytes of "PACKED:" the copy has 11, and that is the
// length Open reports. m_strRealPath names the stored file, while GetFilePath names the copy that
// is really open.
TEST_F(FileAccess, AConvertedFileIsReadThroughAnUnpackedTemporaryCopy) {
  tree.WriteFile("P/Prog/main.prg", "PACKED:source text");
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(OpenFile(&file, &length, kRead, "main", 3));
  EXPECT_EQ(handler.readCalls, 1);
  EXPECT_EQ(handler.lastConverter, kTestConverter);
  EXPECT_EQ(file->m_bExpanded, 1);
  EXPECT_EQ(file->m_nConverter, kTestConverter);
  EXPECT_EQ(length, 11);
  // Kept as a string of its own, because the file object is not to be used after the close.
  const CString temporary = file->GetFilePath();
  EXPECT_EQ(tree.List("tmp").size(), 1u);
  EXPECT_EQ(tree.List("tmp")[0].rfind("GCFile", 0), 0u);
  EXPECT_EQ(file->m_strRealPath, project + "Prog\\main.prg");
  EXPECT_EQ(ReadAll(file), "source text");
  EXPECT_TRUE(handler.Close(file));
  // A file opened for reading is not packed again, so the stored bytes stay as they were.
  EXPECT_EQ(handler.writeCalls, 0);
  // Mode 0 of _access asks only whether the path exists, and 0 means it does.
  EXPECT_NE(crt::_access(temporary, 0), 0) << "the temporary copy is removed at close";
  EXPECT_EQ(tree.ReadFile("P/Prog/main.prg"), "PACKED:source text");
}

// Until the close the data is in the temporary copy alone, so the project holds no new.prg after
// the write; the close packs it into place.
TEST_F(FileAccess, ACloseAfterCreateWriteWritesTheConvertedFileBack) {
  tree.MakeDir("P/Prog");
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(OpenFile(&file, &length, kCreateWrite, "new", 3));
  EXPECT_EQ(handler.readCalls, 0) << "nothing is unpacked for writing";
  unsigned char data[] = {'x', 'y'};
  EXPECT_TRUE(handler.Write(file, data, 2));
  EXPECT_FALSE(tree.Exists("P/Prog/new.prg"));
  EXPECT_TRUE(handler.Close(file));
  EXPECT_EQ(handler.writeCalls, 1);
  EXPECT_EQ(tree.ReadFile("P/Prog/new.prg"), "PACKED:xy");
}

// A failed write-back must not lose the user's data: the file stays in the handler's list, the
// copy stays on disk, and the same pointer can be closed again.
TEST_F(FileAccess, AFailedWriteBackKeepsTheFileOpenAndASecondCloseRetries) {
  tree.MakeDir("P/Prog");
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(OpenFile(&file, &length, kCreateWrite, "new", 3));
  unsigned char data[] = {'z'};
  EXPECT_TRUE(handler.Write(file, data, 1));
  const CString temporary = file->GetFilePath();
  // Lets one write-back fail; the next one succeeds.
  handler.failWrites = 1;
  EXPECT_FALSE(handler.CloseExpanded(file));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 513u);
  EXPECT_EQ(handler.OpenFileCount(), 1);
  EXPECT_EQ(crt::_access(temporary, 0), 0) << "the temporary copy stays";
  EXPECT_FALSE(tree.Exists("P/Prog/new.prg"));
  EXPECT_TRUE(handler.CloseExpanded(file));
  // The failed attempt is counted too, hence 2.
  EXPECT_EQ(handler.writeCalls, 2);
  EXPECT_EQ(handler.OpenFileCount(), 0);
  EXPECT_EQ(tree.ReadFile("P/Prog/new.prg"), "PACKED:z");
  EXPECT_NE(crt::_access(temporary, 0), 0);
}

// The directory exists but missing.prg does not, so the failure arises in the converter, which
// readCalls shows was reached. Open must then undo what it began: no temporary file, no list
// entry, a null pointer.
TEST_F(FileAccess, AFailedUnpackLeavesNoTemporaryCopy) {
  tree.MakeDir("P/Prog");
  VEZTeskCFile* file = reinterpret_cast<VEZTeskCFile*>(&handler);
  LONG length = 0;
  EXPECT_FALSE(OpenFile(&file, &length, kRead, "missing", 3));
  EXPECT_EQ(handler.readCalls, 1);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(handler.OpenFileCount(), 0);
  EXPECT_TRUE(tree.List("tmp").empty());
}

// A failure on the temporary copy of kind 3 is reported as kind 93, which tells it from a failure
// on the stored file; a plain kind keeps its number, 7.
TEST_F(FileAccess, ReadAndWriteFailuresNameTheTemporaryCopyOfAConvertedFile) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  tree.WriteFile("P/Prog/a.src", "plain");
  tree.WriteFile("P/Prog/a.prg", "PACKED:unpacked");
  struct Case {
    SHORT kind;
    SHORT reported;
  };
  for (const Case& c : {Case{7, 7}, Case{3, 93}}) {
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    ASSERT_TRUE(OpenFile(&file, &length, kRead, "a", c.kind));
    unsigned char buffer[8];
    LONG read = -1;
    {
      // Makes the first read fail. The braces end the fault early, so that it cannot reach the
      // calls that follow.
      dtesk::platform::ScopedFault fault(dtesk::platform::FaultKind::read, 1, EIO);
      EXPECT_FALSE(handler.Read(file, buffer, sizeof buffer, &read));
    }
    EXPECT_EQ(handler.LastFailure().kind, c.reported);
    {
      dtesk::platform::ScopedFault fault(dtesk::platform::FaultKind::write, 1, ENOSPC);
      EXPECT_FALSE(handler.Write(file, buffer, 1));
    }
    EXPECT_EQ(handler.LastFailure().kind, c.reported);
    EXPECT_TRUE(handler.Close(file));
  }
}

// A plain file opened for writing keeps its old content until the close puts the new one in place
// whole; a handler destroyed with the file still open closes it as Close would.
TEST_F(FileAccess, AWriteIsAllOrNothingAndTheHandlersDestructionCloses) {
  if (!dtesk::test::HasFaultSeam())
    GTEST_SKIP() << "the Windows file layer has no fault-injection seam";
  tree.WriteFile("P/Prog/a.src", "old");
  {
    // The inner scope has no Close; leaving it destroys the handler, and that alone must put "new"
    // in place.
    TestHandler owner;
    CString name("a");
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    ASSERT_TRUE(owner.Open(&file, &length, kCreateWrite, &name, 7, &project));
    unsigned char data[] = {'n', 'e', 'w'};
    EXPECT_TRUE(owner.Write(file, data, 3));
    // The write succeeded, yet the project file still shows its old content.
    EXPECT_EQ(tree.ReadFile("P/Prog/a.src"), "old");
  }
  EXPECT_EQ(tree.ReadFile("P/Prog/a.src"), "new");
  // A failed write: the close drops what was written, and the file keeps what it held.
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(OpenFile(&file, &length, kCreateWrite, "a", 7));
  unsigned char data[] = {'x', 'y'};
  // This byte is written without error, and is dropped all the same once the second write has
  // failed.
  EXPECT_TRUE(handler.Write(file, data, 1));
  {
    dtesk::platform::ScopedFault fault(dtesk::platform::FaultKind::write, 1, ENOSPC);
    EXPECT_FALSE(handler.Write(file, data + 1, 1));
  }
  // ENOSPC is reported as 112, the Windows code for a full disk.
  EXPECT_EQ(handler.LastFailure().osError, 112);
  // The close succeeds although it discards the data; only the failed Write told the caller.
  EXPECT_TRUE(handler.Close(file));
  EXPECT_EQ(tree.ReadFile("P/Prog/a.src"), "new");
  // No helper file of the abandoned write is left beside the original.
  EXPECT_EQ(tree.List("P/Prog"), std::vector<std::string>{"a.src"});
}

// LONG holds 32 bits, so a size of 2^32 + 5 bytes comes out as 5. Code that takes the length as
// the full size goes wrong from 4 GiB on.
TEST_F(FileAccess, TheLengthOfAHugeFileIsItsLow32Bits) {
  tree.WriteFile("P/Prog/huge.src");
  std::error_code error;
  // Growing the empty file leaves a hole instead of writing 4 GiB; where the file system cannot do
  // that, the test is skipped.
  std::filesystem::resize_file(tree.Posix("P/Prog/huge.src"), (std::uintmax_t{1} << 32) + 5, error);
  if (error) GTEST_SKIP() << "no sparse file of 4 GiB here";
  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(OpenFile(&file, &length, kRead, "huge", 7));
  EXPECT_EQ(length, 5);
  EXPECT_TRUE(handler.Close(file));
}

// The object was never handed out by Open, so the close is refused.
TEST_F(FileAccess, ClosingAnObjectTheHandlerDoesNotListDoesNothing) {
  VEZTeskCFile stranger;
  EXPECT_FALSE(handler.CloseExpanded(&stranger));
}

// Here destruction differs from Close for a converted file: the handle is closed, but nothing is
// packed, so old.prg keeps its content and the new data survives only in the temporary copy.
TEST_F(FileAccess, DestroyingAHandlerClosesItsFilesWithoutWritingBack) {
  tree.WriteFile("P/Prog/main.src", "plain");
  tree.WriteFile("P/Prog/old.prg", "PACKED:old");
  auto owner = std::make_unique<TestHandler>();
  CString plainName("main");
  CString convertedName("old");
  VEZTeskCFile* plain = nullptr;
  VEZTeskCFile* converted = nullptr;
  LONG length = 0;
  ASSERT_TRUE(owner->Open(&plain, &length, kCreateWrite, &plainName, 7, &project));
  ASSERT_TRUE(owner->Open(&converted, &length, kCreateWrite, &convertedName, 3, &project));
  unsigned char data[] = {'n', 'e', 'w'};
  EXPECT_TRUE(owner->Write(converted, data, 3));
  // Taken before the reset, since the pointers from Open are not to be used once their handler is
  // gone.
  const CString temporary = converted->GetFilePath();
  owner.reset();
  EXPECT_EQ(tree.ReadFile("P/Prog/old.prg"), "PACKED:old");
  EXPECT_EQ(crt::_access(temporary, 0), 0) << "the temporary copy stays on disk";
  // An exclusive open would be refused if the destroyed handler still held its own exclusive
  // handle.
  CFile reopened;
  EXPECT_TRUE(reopened.Open(project + "Prog\\main.src", CFile::modeWrite | CFile::shareExclusive))
      << "the handles were closed";
  // Nobody else removes the copy that was left behind.
  EXPECT_EQ(crt::remove(temporary), 0);
}

}  // namespace
}  // namespace dtesk::test
