// Creation of a ZAQKY project directory. A ZAQKY project is made of its files, so creation makes
// the directory alone: no user directory, no information file, nothing for a sub-project.

#include "dtesk/raw_file_handler.h"
#include "formats/zaqky/layout.h"
#include "interface/reporting.h"
#include "platform/platform.h"

namespace dtesk::zaqky {

namespace {

inline constexpr WORD kSubProjectLevel = 2;

// Whether the parent path can be classified at all (leniently, empty inputs); its answer is not
// used.
BOOL ParentIsClassifiable(VEZTeskRawFileHandler& handler, const CString& parent) {
  CString path = parent;
  LONG pathKind = 0;
  CTime modifiedTime;
  CString leafName, cpuName, projectName, subProjectName, projectTitle, subProjectTitle;
  USHORT cpuType = 0;
  return handler.GetProjectAttrRoughly(&path, &pathKind, &modifiedTime, &leafName, &cpuType,
                                       &cpuName, &projectName, &subProjectName, &projectTitle,
                                       &subProjectTitle, 0, nullptr);
}

}  // namespace

BOOL CreateProject(VEZTeskRawFileHandler& handler, CString* path, CString* name, LONG type,
                   const ZaqkymPrjInf* projectInfo) {
  return reporting::Reporting(handler, reporting::kNoKind, [&]() -> int {
    if (projectInfo != nullptr) {
      if (!name->IsEmpty() &&
          !handler.VEZTeskRawFileHandler::CheckDirString(name, kNameCheckFormat)) {
        return FALSE;
      }
      if (!ParentIsClassifiable(handler, *path)) {
        return FALSE;
      }
      if (projectInfo->wPrjLevel == kSubProjectLevel) {
        return TRUE;
      }
    }
    return handler.VEZTeskRawFileHandler::CreateProjectDir(path, name, type, nullptr);
  });
}

}  // namespace dtesk::zaqky
