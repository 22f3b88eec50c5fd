#include "dtesk/zaqe_file_handler.h"
#include "formats/common/project_creation.h"

namespace {

// ZAQE's place in the shared creation procedure: its name-check code, and the tool tree that a
// project outside any user directory gets.
constexpr dtesk::common::ProjectCreationRules kZaqeCreationRules{6, "ZAQ\\USR"};

constexpr WORD kSubProjectLevel = 2;

}  // namespace

int VEZTeskZAQEFileHandler::CreateProjectDir(CString* path, CString* name, LONG type,
                                             void* projectInfo) {
  // The engine creates the levels of a copied tree with no description: those are plain
  // directories, exactly path\name, with nothing classified or written.
  if (projectInfo == nullptr) {
    return VEZTeskRawFileHandler::CreateProjectDir(path, name, type, nullptr);
  }
  auto* info = static_cast<ZaqePrjInf*>(projectInfo);
  const auto writeFiles = [this, info](CString* createdPath) -> BOOL {
    return CreateZaqx_datFile(createdPath, info);
  };
  return dtesk::common::CreateProjectInToolTree(
      *this, path, name, type, info->wPrjLevel == kSubProjectLevel, kZaqeCreationRules,
      dtesk::common::ClassifyLeniently(*this), writeFiles);
}
