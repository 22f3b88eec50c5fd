/*
 * Turns the results of the tree walk into the public inventory types, replacing the library's
 * CString texts with std::string. It also converts a handler's last failure into a self-contained
 * record, which the scan takes right after a classification or a failed listing, before the
 * handler is reset for the next call.
 */
#include "dtesk/inventory.h"

#include <utility>

#include "dtesk/error_handler.h"
#include "formats/inventory/walk.h"

namespace dtesk {
namespace {

std::string Text(const CString& text) { return std::string(text.View()); }

// Uses up `found`: the POSIX path, the file counts and the error are moved out, the CString texts
// copied.
InventoryEntry EntryOf(inventory::ScanEntry&& found) {
  InventoryEntry entry;
  entry.format = found.format;
  entry.path = Text(found.path);
  entry.posixPath = std::move(found.posixPath);
  entry.pathKind = found.pathKind;
  entry.exactPathKind = found.exactPathKind;
  entry.projectName = Text(found.projectName);
  entry.subProjectName = Text(found.subProjectName);
  entry.projectTitle = Text(found.projectTitle);
  entry.subProjectTitle = Text(found.subProjectTitle);
  entry.extraText = Text(found.extraText);
  entry.cpuType = found.cpuType;
  entry.cpuName = Text(found.cpuName);
  entry.byRule = found.byRule;
  entry.files = std::move(found.files);
  entry.error = std::move(found.error);
  return entry;
}

}  // namespace

std::optional<RecordedError> RecordedErrorOf(VEZTeskErrorHandler& handler) {
  const VEZTeskFailure& failure = handler.LastFailure();
  RecordedError error;
  error.level = failure.level;
  // Only the fields that belong to the failure's type are filled in; the others keep their
  // defaults.
  switch (failure.type) {
    case VEZTeskErrorHandler::generalError:
    case VEZTeskErrorHandler::esError:
      error.type = RecordedError::Type::kCode;
      error.code = failure.code;
      break;
    case VEZTeskErrorHandler::fileError:
      error.type = RecordedError::Type::kFile;
      error.kind = failure.kind;
      error.cause = failure.cause;
      error.osError = failure.osError;
      error.file = Text(failure.fileName);
      break;
    case VEZTeskErrorHandler::memoryError:
      error.type = RecordedError::Type::kMemory;
      break;
    default:
      // Any other type, such as that of a handler with nothing recorded, gives no error, and no
      // message is fetched.
      return std::nullopt;
  }
  error.message = Text(handler.GetErrorMessage());
  return error;
}

InventoryResult Inventory(const std::string& root, const InventoryOptions& options) {
  inventory::WalkResult walk = inventory::WalkTree(root, options);
  InventoryResult result;
  // One result entry is made per scanned entry, in the walk's order, so the final size is known
  // here.
  result.entries.reserve(walk.entries.size());
  for (inventory::ScanEntry& found : walk.entries)
    result.entries.push_back(EntryOf(std::move(found)));
  result.directories = walk.directories;
  result.unreadable = std::move(walk.unreadable);
  return result;
}

}  // namespace dtesk
