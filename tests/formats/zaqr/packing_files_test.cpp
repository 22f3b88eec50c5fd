// The converters on real files, reached as the engine reaches them: through a kind whose row names
// converter 1, opened and closed by the handler.

#include <gtest/gtest.h>

#include <string>

#include "formats/zaqr/packing_fixture.h"

namespace {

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

TEST_F(PackingFiles, OtherConverterNumbersDoNothing) {
  VEZTeskRawFileHandler& engine = handler;
  EXPECT_TRUE(engine.ConvertersRead(2, nullptr));
  EXPECT_TRUE(engine.ConvertersWrite(0, nullptr));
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

}  // namespace
