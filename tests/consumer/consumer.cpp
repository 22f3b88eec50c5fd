// A program outside the library's tree: it sees only the installed public headers and links the
// installed library. It maps a drive onto a fresh directory, creates a ZAQR project there through a
// handler from a factory, checks the project's information file on disk, and finds the project
// again with the inventory and the format list.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "dtesk/dtesk.h"

namespace {

int Fail(const char* what, VEZTeskErrorHandler* errors = nullptr) {
  std::fprintf(stderr, "consumer: %s", what);
  if (errors != nullptr) std::fprintf(stderr, ": %s", errors->GetErrorMessage().GetString());
  std::fprintf(stderr, "\n");
  return 1;
}

// The inventory of the tree holds the one project, as the ZAQR format of the format list.
int FindInInventory(const std::string& root) {
  const dtesk::InventoryResult found = dtesk::Inventory(root, {});
  if (found.entries.size() != 1) return Fail("inventory: not one project");
  const dtesk::InventoryEntry& entry = found.entries.front();
  if (entry.format != dtesk::FindFormat("zaqr")) return Fail("inventory: format");
  if (entry.pathKind != dtesk::attributes::kProject) {
    return Fail("inventory: path kind");
  }
  if (entry.projectTitle.rfind("Line one", 0) != 0) return Fail("inventory: title");
  return 0;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/dtesk-consumer-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return Fail("mkdtemp");
  const std::filesystem::path root = pattern;
  std::filesystem::create_directory(root / "WORK");
  if (!dtesk::platform::MapDrive('T', root.string())) return Fail("MapDrive");

  VEZTeskZAQRFileHandler* handler = nullptr;
  if (GetDTeskZAQRFileHandlerObject(&handler) != 1 || handler == nullptr) return Fail("factory");

  CString path = "T:\\WORK";
  CString name = "PLANT1";
  ZaqrPrjInf project{1, "Line one", "", 0};
  const BOOL created = handler->CreateProjectDir(&path, &name, 2, &project);
  const std::string createdPath = path.GetString();
  int status = !created                                       ? Fail("CreateProjectDir", handler)
               : createdPath != "T:\\WORK\\ZAQR\\USR\\PLANT1" ? Fail("created path")
               : !std::filesystem::is_regular_file(root / "WORK/ZAQR/USR/PLANT1/ZAQR.DAT")
                   ? Fail("information file")
                   : 0;
  VEZTeskRawFileHandler_Abstruct* base = handler;
  delete base;
  if (status == 0) status = FindInInventory(root.string());
  std::filesystem::remove_all(root);
  if (status == 0) {
    std::printf("consumer: library %s, created %s\n", DTeskRawFileVersion(), createdPath.c_str());
  }
  return status;
}
