#pragma once

// The behaviour of the two ZAQKY handlers, written once. A ZAQKY project is a set of files in one
// directory that share one base name, one file per kind, the kind told by the extension
// (C:\WORK\ABC.RZT is the program file of project ABC). The two layouts differ only in the tables a
// Layout names; every function here works on either.

#include <span>

#include "dtesk/export.h"
#include "dtesk/tables.h"
#include "dtesk/zaqky_project_info.h"
#include "formats/common/program_header.h"
#include "platform/platform.h"

class VEZTeskErrorHandler;
class VEZTeskRawFileHandler;

namespace dtesk::zaqky {

// The CPU table of both layouts: nine CPUs and the end row. The rows of host codes 0x0038 and
// 0x0037 stand in that order, so a lookup meets 0x0038 first.
DTESK_API extern const S_CpuTypeInfo kCpuTypeInfo[10];

// Format code of the ZAQKY name check (CheckDirString).
inline constexpr LONG kNameCheckFormat = 8;

// What tells one ZAQKY layout from the other.
struct Layout {
  const S_RawFileInf* kinds;      // the class's kind table (known to the engine)
  const S_CpuTypeInfo* cpuTable;  // the class's CPU table
  // The extensions that mark a project file, in the order the existence test tries them; the
  // same order serves the test of a path that names a project file.
  std::span<const LPCSTR> projectExtensions;
  // The same set in the order the archive-bit search of a folder goes through them.
  std::span<const LPCSTR> folderSearchOrder;
};

// The search pattern of GetFileList, one row of the kind table (no chain, bValid not consulted):
//   the row has a fixed name:   projectPath + lpszDir + lpszName + lpszExt
//   the list is not empty:      projectPath + list[0] + lpszExt
//   otherwise:                  projectPath + lpszExt
// So a caller lists every project of a directory with "dir\" and {"*"}, or tests for one project's
// file with "dir\ABC" and an empty list. FALSE with error 2 for a kind outside the table.
DTESK_API BOOL ListingPattern(VEZTeskErrorHandler& errors, const Layout& layout, SHORT kind,
                              const CString& projectPath, const CStringArray& list,
                              CString* pattern);

// GetZaqkynAttr2 / GetZaqkymAttr2: TRUE when basePath + one of the project extensions exists.
DTESK_API BOOL HasProjectFile(const Layout& layout, const char* basePath);

// GetZaqkynAttr / GetZaqkymAttr on a folder that ends with a backslash. Sets *cpuType 0, *title ""
// and *isFolder 0, then:
//   the folder's last five characters are a project extension and '\' (it names a project file):
//       TRUE, *isFolder stays 0;
//   otherwise *isFolder 1, and with the folder tag "KIK" (any case): FALSE;
//   otherwise TRUE when a file "*" + extension of the folder has its archive bit set.
// Records nothing.
DTESK_API BOOL ExamineFolder(const Layout& layout, const char* folder, USHORT* cpuType,
                             CString* title, const CString& folderTag, int* isFolder);

// GetProjectAttrRoughly. Classifies a path by the project files at or around it: pathKind 2 for a
// path that names one project (its base path or one of its files), 3 for anything else.
// projectTitle carries the folder tag in ("KIK", "SYS"); a non-empty subProjectName asks for the
// base-path test. modifiedTime, leafName, strict and extraText are neither read nor written. FALSE
// with error 518 when the path cannot be made full or is longer than 150 characters.
DTESK_API BOOL ClassifyRoughly(VEZTeskErrorHandler& errors, const Layout& layout, CString* path,
                               LONG* pathKind, USHORT* cpuType, CString* cpuName,
                               CString* projectName, CString* subProjectName, CString* projectTitle,
                               CString* subProjectTitle);

// GetProjectAttr. Enters the full path as the current directory for the duration of the
// classification (a failure to enter is recorded and the classification goes on), calls the
// handler's GetProjectAttrRoughly virtually with strict 1, and gives *path back unchanged. The
// current directory is restored exactly on every path; when it cannot be saved, nothing is done and
// the result is FALSE with that failure recorded.
DTESK_API BOOL ClassifyExactly(VEZTeskRawFileHandler& handler, CString* path, LONG* pathKind,
                               CTime* modifiedTime, CString* leafName, USHORT* cpuType,
                               CString* cpuName, CString* projectName, CString* subProjectName,
                               CString* projectTitle, CString* subProjectTitle);

// CreateProjectDir. A non-empty name must pass CheckDirString(name, 8); the parent path must be
// classifiable (GetProjectAttrRoughly, virtually, lenient); a sub-project (wPrjLevel 2) then
// creates nothing; anything else creates path\name with the engine's CreateProjectDir, leaving the
// full path in *path. No information file is written. A null projectInfo (the engine creating the
// levels of a copy) creates exactly path\name with the engine's CreateProjectDir, nothing checked.
DTESK_API BOOL CreateProject(VEZTeskRawFileHandler& handler, CString* path, CString* name,
                             LONG type, const ZaqkymPrjInf* projectInfo);

// GetZaqRZMAttr: whether a program file can be opened; its header records are not interpreted.
//   opens:        reads its first 128 bytes; TRUE, *found 1, *cpuType 0x0030, both texts ""
//   missing:      TRUE, *found 0, *cpuType 0, both texts ""
//   other error:  FALSE, the failure (open or read) recorded under kind 0
DTESK_API BOOL ProbeProgramFile(VEZTeskErrorHandler& errors, const char* fileName, USHORT* cpuType,
                                CString* title, CString* secondText, int* found);

}  // namespace dtesk::zaqky
