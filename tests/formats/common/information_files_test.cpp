#include "formats/common/information_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_tree.h"

namespace dtesk::common {
namespace {

using test::TempTree;

std::string Text(const InformationFileRead& read) {
  return read.opened ? std::string(read.bytes.begin(), read.bytes.end())
                     : "cause " + std::to_string(read.cause);
}

class InformationFiles : public ::testing::Test {
 protected:
  std::string Read(const char* relative, UINT size = 16) {
    return Text(ReadInformationFile(tree.Win(relative).c_str(), size));
  }
  TempTree tree;
};

// Outside a scope every read sees the file as it is; inside one, a path read again for the same
// size gets the first answer, until the scope ends or a file is removed.
TEST_F(InformationFiles, ReadsEachFileOnceInsideAScope) {
  tree.WriteFile("P/ZAQR.DAT", "first");
  EXPECT_EQ(Read("P/ZAQR.DAT"), "first");
  tree.WriteFile("P/ZAQR.DAT", "second");
  EXPECT_EQ(Read("P/ZAQR.DAT"), "second");
  {
    const InformationFilesReadOnce outer;
    EXPECT_EQ(Read("P/ZAQR.DAT"), "second");
    tree.WriteFile("P/ZAQR.DAT", "third");
    {
      const InformationFilesReadOnce inner;
      EXPECT_EQ(Read("P/ZAQR.DAT"), "second");
    }
    EXPECT_EQ(Read("P/ZAQR.DAT"), "second") << "kept until the outermost scope ends";
    EXPECT_EQ(Read("P/ZAQR.DAT", 3), "thi") << "another size is another read";
    InformationFileRemoved();
    EXPECT_EQ(Read("P/ZAQR.DAT"), "third");
  }
  tree.WriteFile("P/ZAQR.DAT", "fourth");
  EXPECT_EQ(Read("P/ZAQR.DAT"), "fourth");
}

// A file that could not be opened answers inside a scope as it did the first time, with what the
// open reported; a missing file is told by its cause.
TEST_F(InformationFiles, KeepsWhatAFailedOpenReported) {
  tree.MakeDir("P/ZAQ.DAT");
  const std::string path = tree.Win("P/ZAQ.DAT");
  const InformationFileRead alone = ReadInformationFile(path.c_str(), 16);
  ASSERT_FALSE(alone.opened);
  EXPECT_EQ(alone.cause, CFileException::accessDenied);

  const InformationFilesReadOnce once;
  const InformationFileRead first = ReadInformationFile(path.c_str(), 16);
  std::filesystem::remove(tree.Posix("P/ZAQ.DAT"));
  tree.WriteFile("P/ZAQ.DAT", "now a file");
  const InformationFileRead again = ReadInformationFile(path.c_str(), 16);
  EXPECT_FALSE(again.opened);
  EXPECT_EQ(again.cause, first.cause);
  EXPECT_EQ(again.osError, first.osError);
  EXPECT_STREQ(again.fileName, first.fileName);
  EXPECT_EQ(Read("P/MISSING"), "cause " + std::to_string(CFileException::fileNotFound));
}

}  // namespace
}  // namespace dtesk::common
