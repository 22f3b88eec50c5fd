// Classification of a path by the ZAQKY project files at or around it.
//
// Terms: F is the full path, leaf(X) the text after the last backslash of X, parent(X) the text
// before it. Backslashes are found by walking whole characters from the start, so a trail byte
// equal to '\' never separates anything.

#include <cstring>
#include <optional>
#include <vector>

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/raw_file_handler.h"
#include "formats/common/program_header.h"
#include "formats/common/project_attributes.h"
#include "formats/zaqky/layout.h"
#include "interface/reporting.h"
#include "platform/platform.h"

namespace dtesk::zaqky {

namespace {

inline constexpr LONG kOneProject = 2;
inline constexpr LONG kOtherPath = 3;
inline constexpr USHORT kProgramFileCpuType = 0x0030;

// Folder tags the host passes in projectTitle.
inline constexpr const char* kSubProjectFolderTag = "KIK";
inline constexpr const char* kSystemFolderTag = "SYS";

bool HasFolderTag(const CString& folderTag, const char* tag) {
  return folderTag.CompareNoCase(tag) == 0;
}

// Position of the last backslash of path, -1 when it has none.
int LastBackslash(const CString& path) {
  const std::size_t separator = platform::LastBackslash(path.View());
  return separator == platform::kNoSeparator ? -1 : static_cast<int>(separator);
}

CString Leaf(const CString& path) {
  const int separator = LastBackslash(path);
  return separator < 0 ? path : path.Mid(separator + 1);
}

CString Parent(const CString& path) {
  const int separator = LastBackslash(path);
  return separator < 0 ? CString() : path.Left(separator);
}

// True when the folder's last characters are a project extension followed by '\'. The extension
// begins with a dot, which is never part of a double-byte character, so the bytes compare as they
// are.
bool NamesProjectFile(const Layout& layout, const CString& folder) {
  for (const LPCSTR extension : layout.projectExtensions) {
    const int length = static_cast<int>(std::strlen(extension));
    const int start = folder.GetLength() - length - 1;
    if (start >= 0 && platform::EndsWithBackslash(folder.View()) &&
        crt::_strnicmp(folder.GetString() + start, extension, static_cast<std::size_t>(length)) ==
            0) {
      return true;
    }
  }
  return false;
}

// True when an entry matching the pattern has its archive bit set.
bool HasArchivedMatch(const CString& pattern) {
  crt::_finddata_t entry{};
  const std::intptr_t search = crt::_findfirst(pattern, &entry);
  if (search == -1) {
    return false;
  }
  bool archived = false;
  do {
    archived = (entry.attrib & crt::_A_ARCH) != 0;
  } while (!archived && crt::_findnext(search, &entry) == 0);
  crt::_findclose(search);
  return archived;
}

void ClearAttributes(USHORT* cpuType, CString* cpuName, CString* projectName,
                     CString* subProjectName, CString* projectTitle, CString* subProjectTitle) {
  projectName->Empty();
  projectTitle->Empty();
  subProjectName->Empty();
  subProjectTitle->Empty();
  cpuName->Empty();
  *cpuType = 0;
}

}  // namespace

BOOL HasProjectFile(const Layout& layout, const char* basePath) {
  for (const LPCSTR extension : layout.projectExtensions) {
    if (crt::_access(CString(basePath) + extension, 0) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ExamineFolder(const Layout& layout, const char* folder, USHORT* cpuType, CString* title,
                   const CString& folderTag, int* isFolder) {
  *cpuType = 0;
  title->Empty();
  *isFolder = 0;
  const CString folderPath(folder);
  if (NamesProjectFile(layout, folderPath)) {
    return TRUE;
  }
  *isFolder = 1;
  if (HasFolderTag(folderTag, kSubProjectFolderTag)) {
    return FALSE;
  }
  for (const LPCSTR extension : layout.folderSearchOrder) {
    if (HasArchivedMatch(folderPath + "*" + extension)) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ClassifyRoughly(VEZTeskErrorHandler& errors, const Layout& layout, CString* path,
                     LONG* pathKind, USHORT* cpuType, CString* cpuName, CString* projectName,
                     CString* subProjectName, CString* projectTitle, CString* subProjectTitle) {
  return reporting::Reporting(errors, reporting::kNoKind, [&]() -> int {
    const CString givenProjectName = *projectName;
    const CString givenSubProjectName = *subProjectName;
    const CString folderTag = *projectTitle;

    const std::optional<CString> classified = attributes::FullPathToClassify(*path);
    if (!classified) {
      reporting::RecordCode(errors, dtesk::errors::kUnusablePath);
      ClearAttributes(cpuType, cpuName, projectName, subProjectName, projectTitle, subProjectTitle);
      return FALSE;
    }
    const CString full = *classified;
    *path = full;
    CString folder = full;
    AddBackSlashCString(&folder);
    projectName->Empty();
    subProjectName->Empty();
    *cpuType = 0;
    cpuName->Empty();
    *pathKind = kOtherPath;

    const CString parent = Parent(full);
    int isFolder = 0;
    if (!givenSubProjectName.IsEmpty() && HasProjectFile(layout, full)) {
      // The base path of a project, asked for under the caller's names.
      *projectName = givenProjectName.IsEmpty() ? Leaf(full) : givenProjectName;
      *subProjectName = givenSubProjectName;
      *path = parent + '\\';
      *pathKind = kOneProject;
    } else if (ExamineFolder(layout, folder, cpuType, cpuName, folderTag, &isFolder)) {
      if (isFolder == 0) {
        // A project file: DIR\ABC.RZT is project DIR, sub-project ABC.RZT.
        *projectName = Leaf(parent);
        *subProjectName = Leaf(full);
        *path = Parent(parent);
        *pathKind = kOneProject;
      } else {
        // A directory holding project files.
        *projectName = Leaf(full);
        *path = parent;
      }
    } else {
      const BOOL parentHoldsProjects =
          ExamineFolder(layout, parent + '\\', cpuType, cpuName, folderTag, &isFolder);
      if (!parentHoldsProjects && HasFolderTag(folderTag, kSubProjectFolderTag)) {
        *projectName = Leaf(parent);
        *subProjectName = Leaf(full);
        *path = parent + '\\';
        *pathKind = kOneProject;
      } else if (parentHoldsProjects && isFolder == 1 &&
                 HasFolderTag(folderTag, kSystemFolderTag)) {
        *projectName = Leaf(parent);
        *path = parent;
      } else {
        // Nothing of a project here: the full path itself, the titles as the caller gave them.
        return TRUE;
      }
    }
    projectTitle->Empty();
    subProjectTitle->Empty();
    cpuName->Empty();
    *cpuType = 0;
    return TRUE;
  });
}

BOOL ClassifyExactly(VEZTeskRawFileHandler& handler, CString* path, LONG* pathKind,
                     CTime* modifiedTime, CString* leafName, USHORT* cpuType, CString* cpuName,
                     CString* projectName, CString* subProjectName, CString* projectTitle,
                     CString* subProjectTitle) {
  return reporting::Reporting(handler, reporting::kNoKind, [&]() -> int {
    subProjectTitle->Empty();
    platform::SavedCurrentDirectory saved;
    if (!saved.IsSaved()) {
      reporting::RecordOsFailure(handler, static_cast<LONG>(saved.Error()), nullptr,
                                 reporting::kNoKind);
      return FALSE;
    }
    const std::optional<CString> full = attributes::FullPathToClassify(*path);
    if (!full) {
      reporting::RecordCode(handler, dtesk::errors::kUnusablePath);
      return FALSE;
    }
    if (crt::_chdir(*full) != 0) {
      // Recorded, but the classification answers all the same.
      const DWORD error = GetLastError();
      CFileException failure(error == 0
                                 ? CFileException::badPath
                                 : CFileException::OsErrorToException(static_cast<LONG>(error)),
                             static_cast<LONG>(error), *full);
      reporting::RecordFileFailure(handler, failure, reporting::kNoKind);
    }
    // The classification gets the full path rather than the caller's text: a relative path would
    // otherwise be resolved a second time, against the directory just entered. The caller's
    // string is never written.
    CString classified = *full;
    return handler.GetProjectAttrRoughly(&classified, pathKind, modifiedTime, leafName, cpuType,
                                         cpuName, projectName, subProjectName, projectTitle,
                                         subProjectTitle, 1, nullptr);
  });
}

BOOL ProbeProgramFile(VEZTeskErrorHandler& errors, const char* fileName, USHORT* cpuType,
                      CString* title, CString* secondText, int* found) {
  *cpuType = 0;
  title->Empty();
  secondText->Empty();
  *found = 0;
  return reporting::Reporting(errors, reporting::kNoKind, [&]() -> int {
    CFile file;
    CFileException failure;
    if (!file.Open(fileName, CFile::modeRead, &failure)) {
      if (failure.m_cause == CFileException::fileNotFound) {
        return TRUE;
      }
      reporting::RecordFileFailure(errors, failure, reporting::kNoKind);
      return FALSE;
    }
    BYTE header[common::kInfoFileReadSize];
    file.Read(header, sizeof header);
    *found = 1;
    *cpuType = kProgramFileCpuType;
    return TRUE;
  });
}

}  // namespace dtesk::zaqky
