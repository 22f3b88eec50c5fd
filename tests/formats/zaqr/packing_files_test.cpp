// The converters on real files, reached as the engine reaches them: through a kind whose row names
// converter 1, opened and closed by the handler.

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "dtesk/tables.h"
#include "dtesk/zaqr_file_handler.h"
#include "platform/platform.h"
#include "support/known_kind_table.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::FaultKind;
using dtesk::platform::ScopedFault;

// Kinds 3 (one header block) and 5 (two) converted through converter 1.
const S_RawFileInf kConvertingKinds[6] = {
    {FALSE, "", nullptr, "", 0, 0}, {FALSE, "", nullptr, "", 0, 0},
    {FALSE, "", nullptr, "", 0, 0}, {TRUE, "", nullptr, ".nej", 1, 0},
    {FALSE, "", nullptr, "", 0, 0}, {TRUE, "", nullptr, ".cuv", 1, 0},
};
const dtesk::test::KnownKindTable kRegistration(kConvertingKinds);

constexpr SHORT kReadMode = 0;
constexpr SHORT kCreateWriteMode = 0x1011;

struct ProgramImage {
  std::string packed;
  std::string plain;
};

// Two header blocks, then `records` records of lengths 3 to 40 with varied data.
ProgramImage MakeProgram(int records, unsigned seed = 7) {
  const std::string header = std::string("\x06\x40\x00\x22\x01\xFF", 6);
  const std::string second =
      "\x04"
      "abc";
  ProgramImage image{header + second, header + second};
  std::mt19937 random(seed);
  for (int i = 0; i < records; ++i) {
    const auto length = static_cast<char>(3 + random() % 38);
    std::string record(1, length);
    for (int d = 0; d < length - 2; ++d) record += static_cast<char>(random());
    image.packed += record;
    image.plain += record + length;
  }
  image.packed += '\0';
  return image;
}

class PackingFiles : public ::testing::Test {
 protected:
  dtesk::test::TempTree tree;
  VEZTeskZAQRFileHandler handler;
  CString projectPath = tree.Win().c_str();

  VEZTeskCFile* Open(SHORT mode, const char* name, SHORT kind, LONG* length = nullptr) {
    VEZTeskCFile* file = nullptr;
    LONG ignored = -1;
    CString fileName = name;
    handler.OpenExpanded(kConvertingKinds, &file, length != nullptr ? length : &ignored, mode,
                         &fileName, kind, &projectPath);
    return file;
  }

  std::string ReadAll(VEZTeskCFile* file) {
    std::string content;
    unsigned char buffer[4096];
    LONG got = 0;
    while (handler.Read(file, buffer, sizeof buffer, &got) && got > 0) {
      content.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(got));
    }
    return content;
  }

  void WriteAll(VEZTeskCFile* file, const std::string& content) {
    std::string copy = content;
    ASSERT_TRUE(handler.Write(file, reinterpret_cast<unsigned char*>(copy.data()),
                              static_cast<LONG>(copy.size())));
  }

  // Opens PROG.cuv for writing and gives it this plain content; the packing happens at Close.
  VEZTeskCFile* PrepareRewrite(const std::string& plain) {
    VEZTeskCFile* file = Open(kCreateWriteMode, "PROG", 5);
    if (file != nullptr) WriteAll(file, plain);
    return file;
  }

  void ExpectFileFailure(int cause, SHORT kind) {
    int gotCause = -1;
    SHORT gotKind = -1;
    ASSERT_TRUE(
        handler.GetCorrFileErrorInfo(&gotCause, nullptr, nullptr, &gotKind, nullptr, nullptr));
    EXPECT_EQ(gotCause, cause);
    EXPECT_EQ(gotKind, kind);
  }
};

// The program is longer than several reads of the converters, so many records straddle a read
// boundary; the host sees exactly the plain form and packing gives back exactly the packed file.
TEST_F(PackingFiles, RoundTripThroughOpenAndClose) {
  const ProgramImage program = MakeProgram(60000);
  ASSERT_GT(program.packed.size(), std::size_t{1} << 20);
  tree.WriteFile("PROG.cuv", program.packed);

  LONG length = 0;
  VEZTeskCFile* reading = Open(kReadMode, "PROG", 5, &length);
  ASSERT_NE(reading, nullptr);
  EXPECT_EQ(length, static_cast<LONG>(program.plain.size()));
  EXPECT_TRUE(ReadAll(reading) == program.plain);
  EXPECT_TRUE(handler.Close(reading));

  tree.WriteFile("PROG.cuv", "old content");
  VEZTeskCFile* writing = PrepareRewrite(program.plain);
  ASSERT_NE(writing, nullptr);
  EXPECT_TRUE(handler.Close(writing));
  EXPECT_TRUE(tree.ReadFile("PROG.cuv") == program.packed);
  EXPECT_EQ(handler.OpenFileCount(), 0);
  EXPECT_EQ(tree.List(), std::vector<std::string>{"PROG.cuv"});
}

TEST_F(PackingFiles, OneBlockKindAndAFileCreatedByPacking) {
  const std::string plain = std::string("\x03\x40\x00", 3) + "\x04xy\x04";
  VEZTeskCFile* file = Open(kCreateWriteMode, "AUTO", 3);
  ASSERT_NE(file, nullptr);
  WriteAll(file, plain);
  EXPECT_TRUE(handler.Close(file));
  EXPECT_EQ(tree.ReadFile("AUTO.nej"), std::string("\x03\x40\x00", 3) + "\x04xy" + '\0');
}

TEST_F(PackingFiles, DamagedPackedFileFailsTheOpen) {
  tree.WriteFile("PROG.cuv", MakeProgram(3).packed.substr(0, 20));  // no end byte
  EXPECT_EQ(Open(kReadMode, "PROG", 5), nullptr);
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 513u);
  EXPECT_EQ(handler.OpenFileCount(), 0);
}

// Failures on the packed file are reported under its kind, those on the temporary copy under 93.
TEST_F(PackingFiles, UnpackingFailuresNameTheFileConcerned) {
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

TEST_F(PackingFiles, OtherConverterNumbersDoNothing) {
  VEZTeskRawFileHandler& engine = handler;
  EXPECT_TRUE(engine.ConvertersRead(2, nullptr));
  EXPECT_TRUE(engine.ConvertersWrite(0, nullptr));
}

// A failure anywhere while the packed form is written leaves the real file byte for byte as it was
// and nothing beside it; closing again retries the write-back.
TEST_F(PackingFiles, FailedPackingKeepsTheRealFile) {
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

TEST_F(PackingFiles, ReadOnlyRealFileIsRefusedUntouched) {
  const ProgramImage before = MakeProgram(10, 1);
  tree.WriteFile("PROG.cuv", before.packed, 0444);
  VEZTeskCFile* file = PrepareRewrite(MakeProgram(20, 2).plain);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(handler.Close(file));
  ExpectFileFailure(CFileException::accessDenied, 5);
  EXPECT_TRUE(tree.ReadFile("PROG.cuv") == before.packed);
  tree.Chmod("PROG.cuv", 0644);
  EXPECT_TRUE(handler.Close(file));
}

// A file with a second hard link is rewritten in place, so that both names keep sharing it. A
// failure in the middle of that rewrite is reported, and the two names still share one file (whose
// content may then be partly written).
TEST_F(PackingFiles, HardLinkedFileStaysOneFile) {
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
