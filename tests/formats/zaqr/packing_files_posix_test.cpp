// The converters on real files when a system call fails part-way (through the Linux layer's
// fault-injection seam) and on a file with a second hard link.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include <sys/stat.h>

#include "formats/zaqr/packing_fixture.h"
#include "platform/platform.h"

namespace {

using dtesk::platform::FaultKind;
using dtesk::platform::ScopedFault;

// A suite of its own: the fixture of packing_fixture.h is a type of each file that includes it.
class PackingFilesOnLinux : public PackingFiles {};

// Failures on the packed file are reported under its kind, those on the temporary copy under 93.
TEST_F(PackingFilesOnLinux, UnpackingFailuresNameTheFileConcerned) {
  EXPECT_EQ(Open(kReadMode, "PROG", 5), nullptr);  // no packed file
  ExpectFileFailure(CFileException::fileNotFound, 5);

  tree.WriteFile("PROG.cuv", MakeProgram(60000).packed);  // a plain form of several writes
  struct Case {
    const char* what;
    FaultKind fault;
    int nth;
    int error;
    int cause;
    SHORT kind;
  };
  const Case cases[] = {
      {"reading the packed file fails", FaultKind::read, 1, EIO, CFileException::genericException,
       5},
      {"writing the copy fails", FaultKind::write, 1, ENOSPC, CFileException::diskFull, 93},
      {"a later write to the copy fails", FaultKind::write, 2, ENOSPC, CFileException::diskFull,
       93},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      const ScopedFault fault(c.fault, c.nth, c.error);
      EXPECT_EQ(Open(kReadMode, "PROG", 5), nullptr);
      EXPECT_TRUE(fault.Fired());
    }
    ExpectFileFailure(c.cause, c.kind);
    EXPECT_EQ(handler.OpenFileCount(), 0);
  }
}

// A failure anywhere while the packed form is written leaves the real file byte for byte as it was
// and nothing beside it; closing again retries the write-back.
TEST_F(PackingFilesOnLinux, FailedPackingKeepsTheRealFile) {
  const ProgramImage before = MakeProgram(200, 1);
  const ProgramImage after = MakeProgram(60000, 2);  // a packed form of several writes
  struct Case {
    const char* what;
    FaultKind kind;
    int nth;
    int error;
    int cause;
  };
  const Case cases[] = {
      {"disk full while writing", FaultKind::write, 1, ENOSPC, CFileException::diskFull},
      {"disk full at a later write", FaultKind::write, 2, ENOSPC, CFileException::diskFull},
      {"flush fails", FaultKind::flush, 1, EIO, CFileException::genericException},
      {"rename fails", FaultKind::rename, 1, EIO, CFileException::genericException},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.WriteFile("PROG.cuv", before.packed);
    VEZTeskCFile* file = PrepareRewrite(after.plain);
    ASSERT_NE(file, nullptr);
    {
      const ScopedFault fault(c.kind, c.nth, c.error);
      EXPECT_FALSE(handler.Close(file));
      EXPECT_TRUE(fault.Fired());
    }
    ExpectFileFailure(c.cause, 5);
    EXPECT_TRUE(tree.ReadFile("PROG.cuv") == before.packed);
    EXPECT_EQ(tree.List(), std::vector<std::string>{"PROG.cuv"});
    EXPECT_EQ(handler.OpenFileCount(), 1);

    EXPECT_TRUE(handler.Close(file));
    EXPECT_TRUE(tree.ReadFile("PROG.cuv") == after.packed);
  }
}

// A file with a second hard link is rewritten in place, so that both names keep sharing it. A
// failure in the middle of that rewrite is reported, and the two names still share one file (whose
// content may then be partly written).
TEST_F(PackingFilesOnLinux, HardLinkedFileStaysOneFile) {
  const ProgramImage before = MakeProgram(200, 1);
  const ProgramImage after = MakeProgram(300, 2);
  tree.WriteFile("PROG.cuv", before.packed);
  ASSERT_EQ(::link(tree.Posix("PROG.cuv").c_str(), tree.Posix("OTHER.cuv").c_str()), 0);

  VEZTeskCFile* file = PrepareRewrite(after.plain);
  ASSERT_NE(file, nullptr);
  {
    const ScopedFault fault(FaultKind::write, 1, ENOSPC);
    EXPECT_FALSE(handler.Close(file));
  }
  ExpectFileFailure(CFileException::diskFull, 5);
  struct stat first {
  }, second{};
  ASSERT_EQ(::stat(tree.Posix("PROG.cuv").c_str(), &first), 0);
  ASSERT_EQ(::stat(tree.Posix("OTHER.cuv").c_str(), &second), 0);
  EXPECT_EQ(first.st_ino, second.st_ino);

  EXPECT_TRUE(handler.Close(file));
  EXPECT_TRUE(tree.ReadFile("OTHER.cuv") == after.packed);
  EXPECT_EQ(tree.List(), (std::vector<std::string>{"OTHER.cuv", "PROG.cuv"}));
}

}  // namespace
