/*
 * Creates a project or sub-project directory in a fixed order: check the name, classify the
 * parent, adjust or refuse it, create the directory, write its information files. Each step but
 * the move into the user directory ends the creation when it fails. The formats differ only in the
 * rules and the two callbacks passed in.
 */
#include "formats/common/project_creation.h"

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/raw_file_handler.h"
#include "formats/common/project_attributes.h"
#include "interface/reporting.h"

namespace dtesk::common {
namespace {

constexpr LONG kWriteInformationType = 2;

// The tail that takes a project's parent into the user directory, by the parent's path kind.
LPCSTR UserDirectoryTail(LONG pathKind, const ProjectCreationRules& rules) {
  switch (pathKind) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
      return rules.toolTreeSuffix;
    case attributes::kToolRoot:
      return "USR";
    // The user directory itself lands here, as does any kind not listed: null leaves the path
    // alone.
    default:
      return nullptr;
  }
}

// Running out of memory here is recorded, and creation goes on with the path as it stands.
void MoveIntoUserDirectory(VEZTeskRawFileHandler& handler, CString* path, LONG pathKind,
                           const ProjectCreationRules& rules) {
  const LPCSTR tail = UserDirectoryTail(pathKind, rules);
  if (tail == nullptr) return;
  reporting::Reporting(handler, reporting::kNoKind, [&] {
    AddBackSlashCString(path);
    *path += tail;
    return TRUE;
  });
}

}  // namespace

BOOL CreateProjectInToolTree(VEZTeskRawFileHandler& handler, CString* path, CString* name,
                             LONG type, bool subProject, const ProjectCreationRules& rules,
                             const ClassifyParent& classify,
                             const WriteInformationFiles& writeInformationFiles) {
  if (!name->IsEmpty() && !handler.CheckDirString(name, rules.nameCheckFormat)) return FALSE;

  LONG pathKind = 0;
  const BOOL classified = reporting::Reporting(handler, reporting::kNoKind, [&] {
    // The classifier gets a pointer it may write through, so it works on a copy and *path stays as
    // the caller gave it.
    CString pathCopy = *path;
    return classify(&pathCopy, &pathKind);
  });
  if (!classified) return FALSE;

  if (subProject) {
    if (pathKind != attributes::kProject) {
      reporting::RecordCode(handler, dtesk::errors::kParentNotAProject);
      return FALSE;
    }
  } else {
    MoveIntoUserDirectory(handler, path, pathKind, rules);
  }

  // The qualified name calls this class's own version even where the handler's class overrides it,
  // so an override that calls this function is not entered again.
  if (!handler.VEZTeskRawFileHandler::CreateProjectDir(path, name, type, nullptr)) return FALSE;
  return type == kWriteInformationType ? writeInformationFiles(path) : TRUE;
}

}  // namespace dtesk::common
