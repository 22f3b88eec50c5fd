#include "platform/fs/attributes.h"

#include <gtest/gtest.h>

#include <string>

#include "dtesk/file.h"
#include "platform/fs/crt.h"
#include "platform/fs/crt_outcome.h"
#include "support/temp_tree.h"

namespace {

using dtesk::platform::detail::FormatDosAttrib;
using dtesk::platform::detail::ParseDosAttrib;
using dtesk::platform::detail::StoredAttributes;
using dtesk::test::TempTree;

// The binary form a Linux file server writes: hex text, zero, padding to 2, version and level,
// padding to 4, then the structure (version 3: flags word, attribute word, then sizes and times).
std::string BinaryDosAttrib(std::string_view text, unsigned version, unsigned attributes) {
  std::string blob(text);
  blob.push_back('\0');
  if (blob.size() % 2) blob.push_back('\0');
  blob += {static_cast<char>(version), 0, static_cast<char>(version), 0};
  while (blob.size() % 4) blob.push_back('\0');
  if (version != 1) blob += std::string("\x0F\0\0\0", 4);  // flags
  for (int i = 0; i < 4; ++i) blob.push_back(static_cast<char>((attributes >> (8 * i)) & 0xFF));
  blob += std::string(24, '\x5A');  // the rest of the structure, kept as it is
  return blob;
}

TEST(DosAttribTest, ParsesTextAndBinaryForms) {
  const struct {
    std::string blob;
    bool valid;
    DWORD value;
  } cases[] = {
      {"0x22", true, 0x22},
      {std::string("0x7\0", 4), true, 0x7},
      {"0X2A", true, 0x2A},
      {BinaryDosAttrib("", 1, 0x26), true, 0x26},      // empty text part, version 1
      {BinaryDosAttrib("0x20", 3, 0x23), true, 0x23},  // the binary word wins
      {BinaryDosAttrib("", 5, 0x04), true, 0x04},
      {BinaryDosAttrib("", 9, 0x04), false, 0},  // unknown version
      {"22", false, 0},
      {"0xZZ", false, 0},
  };
  for (const auto& c : cases) {
    StoredAttributes stored;
    EXPECT_EQ(ParseDosAttrib(c.blob, stored), c.valid) << c.blob;
    if (c.valid) {
      EXPECT_EQ(stored.value, c.value) << c.blob;
    }
  }
}

TEST(DosAttribTest, BinaryFormIsUpdatedInPlace) {
  const std::string old = BinaryDosAttrib("", 3, 0x20);
  StoredAttributes stored;
  ASSERT_TRUE(ParseDosAttrib(old, stored));
  const std::string updated = FormatDosAttrib(0x23, stored);
  // Text part filled with the same value, the rest (creation time and all) kept.
  EXPECT_EQ(updated, BinaryDosAttrib("0x23", 3, 0x23));
  StoredAttributes again;
  ASSERT_TRUE(ParseDosAttrib(updated, again));
  EXPECT_EQ(again.value, 0x23u);
  EXPECT_EQ(FormatDosAttrib(0x2, StoredAttributes{}), "0x2");
}

TEST(AttributesTest, DefaultsAndStoredValues) {
  TempTree tree;
  tree.WriteFile("plain");
  tree.WriteFile(".dot");
  tree.MakeDir("dir");
  tree.MakeDir(".dotdir");
  tree.WriteFile("stored");
  tree.SetDosAttributes("stored", 0x06);
  tree.WriteFile("binary");
  tree.SetDosAttributeValue("binary", BinaryDosAttrib("", 3, 0x21));
  const struct {
    const char* name;
    DWORD attributes;
  } cases[] = {
      {"plain", crt::_A_ARCH},
      {".dot", crt::_A_ARCH | crt::_A_HIDDEN},
      {"dir", crt::_A_SUBDIR},
      {".dotdir", crt::_A_SUBDIR | crt::_A_HIDDEN},
      {"stored", crt::_A_HIDDEN | crt::_A_SYSTEM},
      {"binary", crt::_A_ARCH | crt::_A_RDONLY},
  };
  for (const auto& c : cases) EXPECT_EQ(FoundAttributes(tree.Win(c.name)), c.attributes) << c.name;
  // A read-only stored bit binds as the mode does.
  CFile file;
  EXPECT_FALSE(file.Open(tree.Win("binary").c_str(), CFile::modeWrite));
}

TEST(AttributesTest, SettingKeepsTheBinaryFormAndWritesNoDefault) {
  TempTree tree;
  tree.WriteFile("binary");
  tree.SetDosAttributeValue("binary", BinaryDosAttrib("", 3, 0x20));
  ASSERT_EQ(crt::_chmod(tree.Win("binary").c_str(), crt::_S_IREAD), 0);
  EXPECT_EQ(tree.DosAttributeValue("binary"), BinaryDosAttrib("0x21", 3, 0x21));
  tree.WriteFile("plain");
  ASSERT_EQ(crt::_chmod(tree.Win("plain").c_str(), crt::_S_IWRITE), 0);
  EXPECT_EQ(tree.DosAttributeValue("plain"), "");  // the default needs no attribute
  CFile file;
  ASSERT_TRUE(file.Open(tree.Win(".new").c_str(), CFile::modeCreate | CFile::modeWrite));
  file.Close();
  EXPECT_EQ(tree.DosAttributeValue(".new"), "0x20");  // created: archived, not hidden
  EXPECT_EQ(FoundAttributes(tree.Win(".new")), crt::_A_ARCH);
}

// The read-only bit of a directory is stored, not taken from the mode: the directory keeps its
// write bits, so that entries can still be made in it, as on Windows.
TEST(AttributesTest, AReadOnlyDirectoryKeepsItsWriteBits) {
  TempTree tree;
  tree.MakeDir("bystatus");
  tree.MakeDir("bychmod");
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(tree.Win("bystatus").c_str(), status));
  status.m_attribute = CFile::directory | CFile::readOnly;
  status.m_mtime = CTime(0);
  CFile::SetStatus(tree.Win("bystatus").c_str(), status);
  ASSERT_EQ(crt::_chmod(tree.Win("bychmod").c_str(), crt::_S_IREAD), 0);
  for (const char* name : {"bystatus", "bychmod"}) {
    EXPECT_EQ(FoundAttributes(tree.Win(name)), crt::_A_SUBDIR | crt::_A_RDONLY) << name;
    EXPECT_EQ(tree.Mode(name) & 0200, 0200u) << name;
    EXPECT_EQ(tree.DosAttributeValue(name), "0x11") << name;
  }
}

}  // namespace
