#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dtesk/dtesk.h"
#include "dtesk/tables.h"
#include "dtesk/zaqky_file_handler.h"
#include "support/known_kind_table.h"
#include "support/temp_tree.h"

namespace {

using dtesk::test::TempTree;
using ::testing::ElementsAreArray;

template <std::size_t N>
std::vector<LONG> ValidKinds(const S_RawFileInf (&table)[N]) {
  std::vector<LONG> kinds;
  for (LONG kind = 0; kind < static_cast<LONG>(dtesk::engine::KindTableSize(table)); ++kind) {
    if (dtesk::engine::IsValidKind(table, kind)) kinds.push_back(kind);
  }
  return kinds;
}

// The tables have their sizes, and exactly the supported kinds are valid: seven in
// ZAQKYN, 42 in ZAQKYM (75 and 85 keep an extension but are not valid; 93 is the work-file kind).
TEST(ZaqkyTablesTest, SupportExactlyTheirKinds) {
  EXPECT_EQ(dtesk::engine::KindTableSize(VEZTeskZAQKYNFileHandler::m_lpbExpName), 93u);
  EXPECT_EQ(dtesk::engine::KindTableSize(VEZTeskZAQKYMFileHandler::m_lpbExpName), 94u);
  EXPECT_THAT(ValidKinds(VEZTeskZAQKYNFileHandler::m_lpbExpName),
              ElementsAreArray({5, 64, 65, 67, 68, 69, 70}));
  EXPECT_THAT(ValidKinds(VEZTeskZAQKYMFileHandler::m_lpbExpName),
              ElementsAreArray({0,  1,  3,  5,  7,  16, 17, 22, 23, 28, 32, 33, 34, 35,
                                40, 41, 46, 47, 48, 53, 54, 59, 60, 61, 62, 63, 64, 65,
                                66, 67, 68, 69, 70, 71, 72, 78, 80, 81, 82, 84, 86, 93}));
}

// Both classes share one CPU table: the codes stored in the files of nine CPUs, host code 0x0038
// before 0x0037, each name the same in both columns, then the end row.
TEST(ZaqkyTablesTest, CpuTableHoldsTheNineCodePairsInOrder) {
  const struct {
    WORD host;
    WORD file;
  } rows[] = {{0x0030, 0x0040}, {0x0031, 0x0041}, {0x0032, 0x0042},
              {0x0033, 0x0043}, {0x0034, 0x0044}, {0x0035, 0x0045},
              {0x0036, 0x0046}, {0x0038, 0x0048}, {0x0037, 0x0047}};
  const S_CpuTypeInfo* table = VEZTeskZAQKYNFileHandler::m_ZaqkynCpuTypeInfo;
  EXPECT_EQ(table, VEZTeskZAQKYMFileHandler::m_ZaqkymCpuTypeInfo);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(table[i].wHostCode, rows[i].host);
    EXPECT_EQ(table[i].wFileCode, rows[i].file);
    ASSERT_NE(table[i].lpszNameR, nullptr);
    EXPECT_STREQ(table[i].lpszNameR, table[i].lpszNameM);
  }
  EXPECT_EQ(table[std::size(rows)].wHostCode, 0);
  EXPECT_EQ(table[std::size(rows)].wFileCode, 0);
}

// Open, Close and Delete go through the class's own table: a kind that is valid in one layout
// and not in the other is refused there without a report.
TEST(ZaqkyFileHandlerTest, OpensAndDeletesThroughItsOwnTable) {
  TempTree tree;
  tree.WriteFile("WORK/ABC.RZT", "program");
  tree.WriteFile("WORK/ABC.Tmp", "work");
  tree.WriteFile("WORK/ABC.HUB", "hub");
  CString projectPath(tree.Win("WORK/").c_str());
  CString name("ABC");
  VEZTeskZAQKYNFileHandler zaqkyn;
  VEZTeskZAQKYMFileHandler zaqkym;

  VEZTeskCFile* file = nullptr;
  LONG length = 0;
  ASSERT_TRUE(zaqkyn.Open(&file, &length, 0, &name, 5, &projectPath));
  EXPECT_EQ(length, 7);
  EXPECT_TRUE(zaqkyn.Close(file));

  ASSERT_TRUE(zaqkym.Open(&file, &length, 0, &name, 93, &projectPath));
  EXPECT_EQ(length, 4);
  EXPECT_TRUE(zaqkym.Close(file));

  EXPECT_FALSE(zaqkyn.Open(&file, &length, 0, &name, 1, &projectPath));
  EXPECT_FALSE(zaqkym.Open(&file, &length, 0, &name, 64, &projectPath));  // ".HUM" there
  EXPECT_EQ(zaqkyn.GetErrorType(), VEZTeskErrorHandler::noError);
  EXPECT_EQ(zaqkyn.OpenFileCount(), 0);

  EXPECT_TRUE(zaqkyn.Delete(&name, 64, &projectPath));
  EXPECT_FALSE(tree.Exists("WORK/ABC.HUB"));
}

// Converter 1 unpacks a program file into the copy the host reads and packs what the host wrote
// back into the file, in both layouts (the engine reaches the converters through a row that
// names converter 1; the handlers' own rows name none).
TEST(ZaqkyFileHandlerTest, ConvertsProgramFilesThroughConverterOne) {
  static const S_RawFileInf kConverting[6] = {
      {FALSE, "", nullptr, "", 0, 0}, {FALSE, "", nullptr, "", 0, 0},
      {FALSE, "", nullptr, "", 0, 0}, {FALSE, "", nullptr, "", 0, 0},
      {FALSE, "", nullptr, "", 0, 0}, {TRUE, "", nullptr, ".RZT", 1, 0},
  };
  static const dtesk::test::KnownKindTable registration(kConverting);
  const std::string blocks = std::string("\x04\x40\xFF\xFF", 4) + std::string("\x02\x00", 2);
  const std::string packed = blocks +
                             "\x04"
                             "ab"
                             "\x03"
                             "x" +
                             std::string(1, '\0');
  const std::string plain = blocks +
                            "\x04"
                            "ab\x04"
                            "\x03"
                            "x\x03";

  VEZTeskZAQKYNFileHandler zaqkyn;
  VEZTeskZAQKYMFileHandler zaqkym;
  for (VEZTeskRawFileHandler* handler : {static_cast<VEZTeskRawFileHandler*>(&zaqkyn),
                                         static_cast<VEZTeskRawFileHandler*>(&zaqkym)}) {
    TempTree tree;
    tree.WriteFile("ABC.RZT", packed);
    CString projectPath(tree.Win().c_str());
    CString name("ABC");
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    ASSERT_TRUE(handler->OpenExpanded(kConverting, &file, &length, 0, &name, 5, &projectPath));
    std::string content(static_cast<std::size_t>(length), '?');
    LONG got = 0;
    ASSERT_TRUE(
        handler->Read(file, reinterpret_cast<unsigned char*>(content.data()), length, &got));
    EXPECT_EQ(content, plain);
    ASSERT_TRUE(handler->Close(file));

    tree.WriteFile("ABC.RZT", "stale");
    ASSERT_TRUE(handler->OpenExpanded(kConverting, &file, &length, 0x1011, &name, 5, &projectPath));
    content = plain;
    ASSERT_TRUE(handler->Write(file, reinterpret_cast<unsigned char*>(content.data()),
                               static_cast<LONG>(content.size())));
    ASSERT_TRUE(handler->Close(file));
    EXPECT_EQ(tree.ReadFile("ABC.RZT"), packed);
  }
}

// Each factory call makes a new handler of its class, which the caller deletes through a base.
TEST(ZaqkyFileHandlerTest, FactoriesMakeIndependentHandlers) {
  VEZTeskZAQKYNFileHandler* first = nullptr;
  VEZTeskZAQKYNFileHandler* second = nullptr;
  VEZTeskZAQKYMFileHandler* twin = nullptr;
  ASSERT_EQ(GetDTeskZAQKYNFileHandlerObject(&first), 1);
  ASSERT_EQ(GetDTeskZAQKYNFileHandlerObject(&second), 1);
  ASSERT_EQ(GetDTeskZAQKYMFileHandlerObject(&twin), 1);
  EXPECT_NE(first, second);
  delete static_cast<VEZTeskRawFileHandler_Abstruct*>(first);
  delete static_cast<VEZTeskErrorHandler*>(second);
  delete static_cast<VEZTeskRawFileHandler*>(twin);
}

}  // namespace
