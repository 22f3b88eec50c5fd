#pragma once

// The converters on real files: a ZAQR handler over a fresh tree, with a kind table whose rows
// name converter 1, and the calls the packing tests make through it.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "dtesk/tables.h"
#include "dtesk/zaqr_file_handler.h"
#include "support/known_kind_table.h"
#include "support/temp_tree.h"

namespace {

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

}  // namespace
