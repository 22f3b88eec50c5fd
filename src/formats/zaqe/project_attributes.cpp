#include <optional>

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/zaqe_file_handler.h"
#include "formats/common/project_attributes.h"
#include "interface/reporting.h"

// Classification of a path in the ZAQE tree <zaq>\<usr>\<project>\<sub-project>, walking the
// absolute path from its drive root one component at a time. Path kinds:
//   2 sub-project   3 project   4 user directory   5 tool root   6 outside any tree   7 drive root
//   8 in a project but not a valid sub-project (lenient only)
//   9 project whose ZAQE.CNF could not be read    10 sub-project whose ZAQE.CNF could not be read
//                                                    (exact only; the classification fails)

namespace {

using dtesk::reporting::kNoKind;
using dtesk::reporting::RecordCode;
using dtesk::reporting::Reporting;

using namespace dtesk::attributes;

constexpr int kDriveRootLength = 3;

// What the walk does after deciding a component's kind.
enum class Step { advance, again, advanceAndFail };

// The full path to classify, or false after recording 518 when there is none.
bool ClassifiablePath(VEZTeskErrorHandler& handler, const CString& path, CString* full) {
  const std::optional<CString> classified = FullPathToClassify(path);
  if (!classified) {
    RecordCode(handler, dtesk::errors::kUnusablePath);
    return false;
  }
  *full = *classified;
  return true;
}

bool IsNamed(const CString& component, const char* nameWithSeparator) {
  return component.Left(4).CompareNoCase(nameWithSeparator) == 0;
}

CString WithoutSeparator(const CString& directory) {
  return directory.GetLength() > kDriveRootLength ? directory.Left(directory.GetLength() - 1)
                                                  : directory;
}

// The outputs of one classification that it clears.
struct Outputs {
  USHORT* cpuType;
  CString* cpuName;
  CString* projectName;
  CString* subProjectName;
  CString* projectTitle;
  CString* subProjectTitle;
  CString* extraText;

  void ClearCpu() const {
    *cpuType = 0;
    cpuName->Empty();
  }
  void ClearAll() const {
    projectName->Empty();
    projectTitle->Empty();
    subProjectName->Empty();
    subProjectTitle->Empty();
    if (extraText != nullptr) extraText->Empty();
    ClearCpu();
  }
};

// The readers take a file name as bytes; they do not write to it.
unsigned char* Bytes(const CString& text) {
  return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(text.GetString()));
}

}  // namespace

int VEZTeskZAQEFileHandler::GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime,
                                           CString* leafName, USHORT* cpuType, CString* cpuName,
                                           CString* projectName, CString* subProjectName,
                                           CString* projectTitle, CString* subProjectTitle,
                                           CString* extraText) {
  projectTitle->Empty();
  subProjectTitle->Empty();
  if (extraText != nullptr) extraText->Empty();
  const CString callersPath = *path;
  dtesk::platform::SavedCurrentDirectory saved;
  if (!saved.IsSaved()) {
    dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(saved.Error()), nullptr, kNoKind);
    return FALSE;
  }
  const int result = Reporting(*this, kNoKind, [&]() -> int {
    CString absolute;
    if (!ClassifiablePath(*this, *path, &absolute)) return FALSE;
    if (!SetCurrentDirectoryA(absolute)) {
      const DWORD error = GetLastError();
      CFileException exception(error != 0
                                   ? CFileException::OsErrorToException(static_cast<LONG>(error))
                                   : static_cast<int>(CFileException::badPath),
                               static_cast<LONG>(error), absolute);
      dtesk::reporting::RecordFileFailure(*this, exception, kNoKind);
      return FALSE;
    }
    // The walk is given the absolute path: a relative one would otherwise be resolved a second
    // time, against the directory just made current.
    *path = absolute;
    return GetProjectAttrRoughly(path, pathKind, modifiedTime, leafName, cpuType, cpuName,
                                 projectName, subProjectName, projectTitle, subProjectTitle, 1,
                                 extraText);
  });
  *path = callersPath;
  return result;  // `saved` puts the process back into the caller's current directory
}

int VEZTeskZAQEFileHandler::GetProjectAttrRoughly(CString* path, LONG* pathKind,
                                                  CTime* modifiedTime, CString* leafName,
                                                  USHORT* cpuType, CString* cpuName,
                                                  CString* projectName, CString* subProjectName,
                                                  CString* projectTitle, CString* subProjectTitle,
                                                  SHORT strict, CString* extraText) {
  const Outputs out{cpuType,      cpuName,         projectName, subProjectName,
                    projectTitle, subProjectTitle, extraText};
  const bool exact = strict == 1;
  const int result = Reporting(*this, kNoKind, [&]() -> int {
    TrimRightSpaceFromPathString(path);
    const bool propose = !projectName->IsEmpty();
    CString work;
    if (!ClassifiablePath(*this, *path, &work)) return FALSE;
    AddBackSlashCString(&work);
    projectName->Empty();
    subProjectName->Empty();
    out.ClearCpu();
    *pathKind = kDriveRoot;
    CString userDir;

    int position = kDriveRootLength;
    while (position < work.GetLength()) {
      const int separator = work.Find('\\', position);
      const CString component = work.Mid(position, separator - position + 1);
      const CString name = work.Mid(position, separator - position);
      const CString directory = work.Left(separator + 1);
      const bool isZaq = IsNamed(component, "zaq\\");
      Step step = Step::advance;
      switch (*pathKind) {
        case kDriveRoot:
        case kOutside:
          *pathKind = isZaq ? kToolRoot : kOutside;
          break;
        case kToolRoot:
          if (IsNamed(component, "usr\\")) {
            *pathKind = kUserDirectory;
          } else {
            *pathKind = kOutside;
            step = Step::again;
          }
          break;
        case kUserDirectory: {
          const CString infoFile = directory + "zaqe.cnf";
          int found = 0;
          const BOOL read =
              GetZaqeAttr(Bytes(infoFile), cpuType, cpuName, projectTitle, nullptr, &found);
          if (IsLongProjectName(name)) {
            *pathKind = kOutside;
            step = Step::again;
          } else if (read) {
            out.ClearCpu();
            *pathKind = kProject;
          } else {
            *pathKind = kInvalidProject;
          }
          break;
        }
        case kProject:
        case kInvalidProject: {
          const CString infoFile = directory + "zaqe.cnf";
          int found = 0;
          const BOOL read =
              GetZaqeAttr(Bytes(infoFile), cpuType, cpuName, subProjectTitle, extraText, &found);
          if (!read) {
            *pathKind = exact ? kUnreadableInformationFile : kInvalidSubProject;
            if (exact) step = Step::advanceAndFail;
          } else if (*cpuType == 0) {
            if (exact) {
              out.ClearAll();
              *pathKind = kOutside;
              step = Step::again;
            } else {
              *pathKind = isZaq ? kToolRoot : kInvalidSubProject;
            }
          } else {
            const CString motionFile = directory + "hobt.cnf";
            USHORT motionType = 0;
            CString motionName;
            const BOOL motion = GetMotionAttr(Bytes(motionFile), &motionType, &motionName);
            if (!motion || motionType != 0) {
              *cpuType = motionType;
              *cpuName = motionName;
            }
            const bool valid = motion && !(exact && IsLongProjectName(name));
            if (valid) {
              *pathKind = kSubProject;
            } else if (exact) {
              out.ClearAll();
              *pathKind = kOutside;
              step = Step::again;
            } else {
              *pathKind = kInvalidSubProject;
            }
          }
          break;
        }
        default:  // below a sub-project
          out.ClearAll();
          *pathKind = kOutside;
          step = Step::again;
          break;
      }
      if (step == Step::again) continue;

      *leafName = name;
      switch (*pathKind) {
        case kSubProject:
        case kInvalidSubProject:
          *subProjectName = name;
          break;
        case kProject:
        case kInvalidProject:
          *projectName = name;
          break;
        case kUserDirectory:
          userDir = work.Left(separator);
          break;
        default:
          userDir = work;
          break;
      }
      position = separator + 1;
      if (step == Step::advanceAndFail) return FALSE;
    }

    // The examined directory without its final separator, except at a drive root, where
    // "C:" alone would name the drive's current directory instead of its root. A caller that
    // wants no time passes none: the directory's status is then not read.
    if (modifiedTime != nullptr) {
      const CString examined = work.GetLength() > 3 ? work.Left(work.GetLength() - 1) : work;
      CFileStatus status;
      *modifiedTime = CFile::GetStatus(examined, status) ? status.m_mtime : CTime(0);
    }
    switch (*pathKind) {
      case kSubProject:
      case kInvalidSubProject:
        if (IsLongProjectName(*subProjectName)) {
          *subProjectName = ShortenedProjectName(*subProjectName);
          subProjectTitle->Empty();
          if (extraText != nullptr) extraText->Empty();
          out.ClearCpu();
          *pathKind = kInvalidSubProject;
        }
        *path = userDir;
        break;
      case kProject:
      case kUserDirectory:
      case kInvalidProject:
        *path = userDir;
        break;
      case kToolRoot:
        *path = propose ? userDir + "USR" : WithoutSeparator(userDir);
        break;
      default:  // outside any tree, or a drive root
        if (*pathKind == kDriveRoot) userDir = work;
        *path = propose ? userDir + "ZAQ\\USR" : WithoutSeparator(userDir);
        break;
    }
    return TRUE;
  });
  if (!result) out.ClearAll();
  return result;
}
