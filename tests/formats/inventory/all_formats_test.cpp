#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dtesk/format_descriptor.h"
#include "dtesk/raw_file_handler.h"

namespace dtesk {
namespace {

TEST(AllFormats, ListsTheSixInOrderAndFindsThemInAnyCase) {
  std::vector<std::string> labels;
  for (const FormatDescriptor* format : AllFormats()) labels.emplace_back(format->label);
  EXPECT_EQ(labels, (std::vector<std::string>{"ZAQM", "ZAQR", "ZAQE", "ZAQKYN", "ZAQKYM", "UNIV"}));

  const struct {
    const char* asked;
    const char* found;  // null: none
  } cases[] = {{"zaqr", "zaqr"}, {"ZAQKYM", "zaqkym"}, {"Univ", "univ"},
               {"zaq", nullptr}, {"zaqrx", nullptr},   {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    const FormatDescriptor* format = FindFormat(c.asked);
    if (c.found == nullptr) {
      EXPECT_EQ(format, nullptr);
    } else {
      ASSERT_NE(format, nullptr);
      EXPECT_EQ(format->name, c.found);
    }
  }
}

// The engine answers for a bare pointer to any format's table as for the table itself, whichever
// handler it is handed to, and a descriptor's handler is one of its format.
TEST(AllFormats, TablesAreKnownWithTheirExtents) {
  for (const FormatDescriptor* format : AllFormats()) {
    SCOPED_TRACE(std::string(format->label));
    const S_RawFileInf* rows = format->kinds;
    EXPECT_EQ(engine::KindTableSize(rows), format->kindCount);
    EXPECT_FALSE(format->ValidKind(-1));
    EXPECT_FALSE(format->ValidKind(static_cast<int>(format->kindCount)));
    for (std::size_t kind = 0; kind < format->kindCount; ++kind) {
      EXPECT_EQ(format->ValidKind(static_cast<int>(kind)), rows[kind].bValid != FALSE) << kind;
    }
    const std::unique_ptr<VEZTeskRawFileHandler> handler = format->create();
    ASSERT_NE(handler, nullptr);
    CString name = "X";
    CString project = "C:\\";
    int found = -1;
    const auto lastKind = static_cast<SHORT>(format->kindCount);
    EXPECT_FALSE(
        handler->Found(const_cast<S_RawFileInf*>(rows), &name, lastKind, &project, &found));
  }
}

// The kinds that mark a project are rows that list files named by the caller.
TEST(AllFormats, ProjectFileKindsAreUnnamedValidRows) {
  for (const FormatDescriptor* format : AllFormats()) {
    SCOPED_TRACE(std::string(format->label));
    const bool byFiles =
        format->layoutRule == LayoutRule::kBaseNames || format->layoutRule == LayoutRule::kCabinets;
    EXPECT_EQ(!format->projectFileKinds.empty(), byFiles);
    for (short kind : format->projectFileKinds) {
      EXPECT_TRUE(format->ValidKind(kind)) << kind;
      EXPECT_EQ(format->kinds[kind].lpszName, nullptr) << kind;
    }
  }
}

}  // namespace
}  // namespace dtesk
