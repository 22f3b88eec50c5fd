/*
 * Runs the ZAQE handler against real files in a temporary tree, from its creation by the factory
 * to reading a controller back from "ZAQE.CNF". Each program file contains its own name, so the
 * content read after an open tells which file the handler chose. Opening translates program names
 * for some kinds while deletion does not, and the two are checked with the same name. The last
 * test keeps the configuration file fixed and varies the manager, whose address must be replaced
 * or cleared before that manager goes out of scope.
 */
#include "dtesk/zaqe_file_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dtesk/dtesk.h"
#include "zaqe_fixture.h"

namespace dtesk::test {
namespace {

TEST(ZaqeFactory, MakesAHandlerThatTheHostDeletesThroughItsBase) {
  VEZTeskZAQEFileHandler* handler = nullptr;
  ASSERT_EQ(GetDTeskZAQEFileHandlerObject(&handler), 1);
  ASSERT_NE(handler, nullptr);
  // Ownership passes to a base-class pointer, so the delete at scope end goes through the base
  // destructor.
  std::unique_ptr<VEZTeskRawFileHandler_Abstruct> owner(handler);
  EXPECT_FALSE(handler->KeepsMalformedMotionFile());
}

class ZaqeFiles : public ZaqeTest {
 protected:
  void SetUp() override {
    for (const char* file : {"MSEQUENC.bin", "MAIN.bin", "SMICRO.bin"}) {
      tree.WriteFile(std::string("P/") + file, file);
    }
  }

  // The content of the file that Open reaches, or "" when it fails.
  std::string Opened(const char* name, SHORT kind) {
    // Open supplies both the handle and the length, and the buffer is sized from that length
    // before Read fills it. A failed Open returns early with nothing to close.
    VEZTeskCFile* file = nullptr;
    LONG length = -1;
    CString fileName = name;
    CString project = tree.Win("P/").c_str();
    if (!handler.Open(&file, &length, 0, &fileName, kind, &project)) return "";
    std::string content(static_cast<std::size_t>(length), '\0');
    LONG read = 0;
    handler.Read(file, reinterpret_cast<unsigned char*>(content.data()), length, &read);
    EXPECT_TRUE(handler.Close(file));
    return content;
  }
};

TEST_F(ZaqeFiles, OpenTranslatesHostProgramNamesOfTheGroupKind) {
  struct Case {
    const char* name;
    SHORT kind;
    const char* file;
  };
  const Case cases[] = {
      {"MAIN", 5, "MSEQUENC.bin"},
      {"main", 5, "MAIN.bin"},  // the names compare with case: the file's own name is opened
      {"SUB1", 29, "SMICRO.bin"},
      {"MAIN", 96, "MAIN.bin"},  // member kinds have no program names
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.kind));
    EXPECT_EQ(Opened(c.name, c.kind), c.file);
  }
  // Each successful open above was paired with a Close, so a handle left behind shows up here.
  EXPECT_EQ(handler.OpenFileCount(), 0);
}

// With kind 5, opening "MAIN" reaches MSEQUENC.bin, but deleting "MAIN" must remove MAIN.bin and
// leave the other file.
TEST_F(ZaqeFiles, DeleteTakesTheNameAsGiven) {
  CString name = "MAIN";
  CString project = tree.Win("P/").c_str();
  ASSERT_TRUE(handler.Delete(&name, 5, &project));
  EXPECT_FALSE(tree.Exists("P/MAIN.bin"));
  EXPECT_TRUE(tree.Exists("P/MSEQUENC.bin"));

  EXPECT_FALSE(handler.Delete(&name, 3, &project));
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 2u);
}

// The names of the Japanese-only row mean code 2 under "Japanese" and code 17 otherwise; a missing
// link of the manager chain counts as another language.
TEST_F(ZaqeFiles, LanguageDecidesBetweenTheRowsOfALanguagePair) {
  // Written once before the loop, so the differing codes can come from the manager's state alone.
  tree.WriteFile("zaq/usr/P/S/ZAQE.CNF", SubProjectCnf("L10", "10", "XL1"));
  struct Case {
    const char* comment;
    void (*setUp)(GCDataTeskerManager&);
    bool useManager;
    USHORT code;
    const char* cpuName;
  };
  const Case cases[] = {
      {"no manager", [](GCDataTeskerManager&) {}, false, 17, "ZC-500E"},
      {"no active tesker", [](GCDataTeskerManager&) {}, true, 17, "ZC-500E"},
      {"no foreign information for the group", [](GCDataTeskerManager& m) { m.SetActiveTesker(4); },
       true, 17, "ZC-500E"},
      {"another language", [](GCDataTeskerManager& m) { m.SetLanguage("English"); }, true, 17,
       "ZC-500E"},
      {"Japanese", [](GCDataTeskerManager& m) { m.SetLanguage("Japanese"); }, true, 2, "ZC-200J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    // A new manager for each case keeps one case's language or active tesker from reaching the
    // next.
    GCDataTeskerManager manager;
    c.setUp(manager);
    handler.SetTeskManagerAddr(c.useManager ? &manager : nullptr);
    const Attributes a = Roughly(tree.Win("zaq/usr/P/S"), 1);
    EXPECT_EQ(a.pathKind, 2);
    EXPECT_EQ(a.cpuType, c.code);
    EXPECT_STREQ(a.cpuName, c.cpuName);
  }
  // The handler is a fixture member and outlives the managers of the loop, so it must not keep the
  // address of the last one.
  handler.SetTeskManagerAddr(nullptr);
}

}  // namespace
}  // namespace dtesk::test
