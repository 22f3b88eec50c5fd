#pragma once

// Creation of a project or sub-project in a tool tree ("<tool>\USR\PROJECT\SUBPROJECT"), shared by
// the ZAQR and ZAQE handlers. What differs between them is a parameter: the format code of the name
// check, the tool tree's directory pair, how the parent path is classified and which information
// files make the new directory a project.

#include <functional>

#include "dtesk/cstring.h"
#include "dtesk/time.h"
#include "dtesk/types.h"

class VEZTeskRawFileHandler;

namespace dtesk::common {

struct ProjectCreationRules {
  LONG nameCheckFormat;   // format code passed to CheckDirString (7 ZAQR, 6 ZAQE)
  LPCSTR toolTreeSuffix;  // appended to a parent outside a user directory ("ZAQR\\USR")
};

// Classifies a copy of the parent path leniently (strict 0, empty projectName, null extraText) and
// gives its path kind; FALSE when the path cannot be classified (the error is recorded).
using ClassifyParent = std::function<BOOL(CString* pathCopy, LONG* pathKind)>;

// The ClassifyParent of a handler: its GetProjectAttrRoughly, lenient, the other findings dropped.
template <class Handler>
ClassifyParent ClassifyLeniently(Handler& handler) {
  return [&handler](CString* pathCopy, LONG* pathKind) -> BOOL {
    CTime modifiedTime;
    CString leafName, cpuName, projectName, subProjectName, projectTitle, subProjectTitle;
    USHORT cpuType = 0;
    return handler.GetProjectAttrRoughly(pathCopy, pathKind, &modifiedTime, &leafName, &cpuType,
                                         &cpuName, &projectName, &subProjectName, &projectTitle,
                                         &subProjectTitle, 0, nullptr);
  };
}

// Writes the information files into the created directory; its result is the creation's result.
using WriteInformationFiles = std::function<BOOL(CString* createdPath)>;

// CreateProjectDir of a tool-tree format, for a non-null project description:
//  1. a non-empty name is checked with CheckDirString(name, rules.nameCheckFormat): FALSE on
//  refusal;
//  2. a copy of *path is classified; FALSE when that fails;
//  3. a sub-project needs a project parent (path kind 3), else error 259 and FALSE; *path is used
//  as
//     it is;
//  4. a project's parent is moved into the user directory by its path kind: 5 (tool root) appends
//     "USR", 4 (user directory) nothing, 1 to 3 and 6 to 9 rules.toolTreeSuffix, each after a
//     backslash when missing; running out of memory here is recorded and creation goes on with
//     *path as it stands;
//  5. the engine's own CreateProjectDir(path, name, type, null) creates every missing level and
//     leaves the new directory's full path in *path; FALSE when it fails;
//  6. type 2 writes the information files (their result); any other type gives TRUE.
// Directories created before a failure stay. Errors are recorded in `handler` (level 5).
BOOL CreateProjectInToolTree(VEZTeskRawFileHandler& handler, CString* path, CString* name,
                             LONG type, bool subProject, const ProjectCreationRules& rules,
                             const ClassifyParent& classify,
                             const WriteInformationFiles& writeInformationFiles);

}  // namespace dtesk::common
