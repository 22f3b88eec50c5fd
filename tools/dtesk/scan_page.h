#pragma once

// The inventory of a tree as one HTML page that stands alone: its style and script are inline and
// it loads nothing (its content security policy forbids every fetch), so it can be mailed,
// archived or opened offline.

#include <string>
#include <string_view>

#include "dtesk/inventory.h"

namespace dtesk::cli {

// `text` as it may stand in an HTML page's text or in a quoted attribute value: & < > " and '
// become character references, and each byte that is not part of a well-formed UTF-8 character
// becomes U+FFFD, so that the page is UTF-8 whatever the tree's names hold.
std::string EscapeHtml(std::string_view text);

// The page of a walk of the POSIX directory `root`: a summary, the totals per format, every entry
// in one table that sorts by any column and filters by text (the entries with a recorded error
// marked), and the directories that could not be read. Every text of the tree is in the table as
// escaped HTML; the page's script only reorders and hides the table's rows, and holds no text of
// the tree.
std::string InventoryPage(const InventoryResult& walk, std::string_view root);

}  // namespace dtesk::cli
