// Classification of a path in the ZAQR tree and the attributes of the project found there.
//
// The walk goes from the drive root one directory at a time. Its state is the path kind so far:
//   7 drive root, 6 outside any tree, 5 tool root "zaqr", 4 user directory "zaqr\usr",
//   3 project (readable "ZAQR.DAT" with a title), 2 sub-project ("ZAQ.DAT" with a CPU),
//   9 and 8 the lenient forms of 3 and 2, 10 an information file that cannot be read (exact only).
// A step either advances to the next directory or stays, classifying the same directory again
// under its new kind; a stay always leads to kind 6 or 5, which advance, so the walk ends.

#include <algorithm>
#include <array>
#include <optional>

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/zaqr_file_handler.h"
#include "formats/common/information_files.h"
#include "formats/common/program_header.h"
#include "formats/common/project_attributes.h"
#include "formats/zaqr/information_file.h"
#include "interface/reporting.h"
#include "platform/platform.h"

namespace {

using namespace dtesk::attributes;

// The outputs of the attribute operations.
struct Attributes {
  // These point to the caller's variables and are used only during the call; nothing here owns
  // them.
  CString* path;
  LONG* pathKind;
  // The one output that may be null in GetProjectAttrRoughly, which then skips reading the time.
  CTime* modifiedTime;
  CString* leafName;
  USHORT* cpuType;
  CString* cpuName;
  // Also an input: a non-empty name on entry asks GetProjectAttrRoughly to propose a user
  // directory.
  CString* projectName;
  CString* subProjectName;
  CString* projectTitle;
  CString* subProjectTitle;

  // What a failure and a reset of the walk leave.
  void ClearProject() const {
    // Path, path kind, time and leaf name are left alone, so they can still tell how far a failed
    // walk came.
    projectName->Empty();
    projectTitle->Empty();
    subProjectName->Empty();
    subProjectTitle->Empty();
    cpuName->Empty();
    *cpuType = 0;
  }
};

// The index of the first '\' at or after `from`, walking whole characters; the length when none.
int NextBackslash(const CString& text, int from) {
  // In a double-byte code page such as Shift-JIS, the second byte of a character can equal '\'
  // (0x5C). A plain byte search would cut such a name in two.
  const std::size_t found =
      dtesk::platform::NextBackslash(text.View(), static_cast<std::size_t>(from));
  return found == dtesk::platform::kNoSeparator ? text.GetLength() : static_cast<int>(found);
}

// GetZaqrAttr takes the file name as a byte pointer.
unsigned char* InformationFileName(const CString& file) {
  // The cast is sound because GetZaqrAttr only reads the name. The pointer holds as long as `file`
  // lives unchanged.
  return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(file.GetString()));
}

// The length includes the backslash, which makes this a whole-name test: "zaqr2\" differs from
// "zaqr\" in its fifth character. Case is ignored.
bool ComponentIs(const CString& component, const char* nameWithBackslash, std::size_t length) {
  return crt::_strnicmp(component, nameWithBackslash, length) == 0;
}

}  // namespace

// Reads the title and CPU of one information file. A missing file, or one without a title, is an
// answer and gives TRUE with titleFound 0; FALSE means the file could not be read. The walk below
// depends on this difference.
BOOL VEZTeskZAQRFileHandler::GetZaqrAttr(unsigned char* fileName, USHORT* cpuType, CString* cpuName,
                                         CString* title, int* titleFound) {
  *cpuType = 0;
  // Cleared up front, because the early TRUE returns below leave the outputs as they are.
  cpuName->Empty();
  title->Empty();
  *titleFound = 0;
  const BOOL result = dtesk::reporting::Reporting(*this, dtesk::reporting::kNoKind, [&] {
    const dtesk::common::InformationFileRead read =
        dtesk::common::ReadInformationFile(reinterpret_cast<const char*>(fileName),
                                           static_cast<UINT>(dtesk::common::kInfoFileReadSize));
    if (!read.opened) {
      // Most directories on a path need not hold an information file, so its absence is not
      // recorded as an error.
      if (read.cause == CFileException::fileNotFound) return TRUE;
      CFileException failure = read.Failure();
      dtesk::reporting::RecordFileFailure(*this, failure, dtesk::reporting::kNoKind);
      return FALSE;
    }
    // A short file leaves zeros behind its bytes; `valid` carries the real length, so the parsers
    // do not take them for content.
    std::array<unsigned char, dtesk::common::kInfoFileReadSize> header{};
    std::copy(read.bytes.begin(), read.bytes.end(), header.begin());
    const auto valid = static_cast<LONG>(read.bytes.size());
    if (!GetTitle(header.data(), valid, title)) return TRUE;
    *titleFound = 1;
    unsigned char* record = nullptr;
    // A file with a title but no CPU record is still a success, with CPU type 0. The walk accepts
    // that for a project, but not for a sub-project.
    if (!GetHeaderPosition(header.data(), valid, dtesk::common::kCpuTypeRecordType, &record)) {
      return TRUE;
    }
    USHORT hostCode = 0;
    GetCPUTypeCode(header.data(), valid, &hostCode);
    *cpuType = static_cast<USHORT>(hostCode & 0x7FFF);
    // A code without a known name is turned into 0, so the walk treats it like a file without a
    // CPU.
    if (!GetCpuTypeNameM(*cpuType, cpuName)) {
      *cpuType = 0;
      cpuName->Empty();
    }
    return TRUE;
  });
  if (!result) {
    *cpuType = 0;
    cpuName->Empty();
    title->Empty();
    *titleFound = 0;
  }
  return result;
}

int VEZTeskZAQRFileHandler::GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime,
                                           CString* leafName, USHORT* cpuType, CString* cpuName,
                                           CString* projectName, CString* subProjectName,
                                           CString* projectTitle, CString* subProjectTitle,
                                           CString* /*extraText*/) {
  const Attributes out{path,    pathKind,    modifiedTime,   leafName,     cpuType,
                       cpuName, projectName, subProjectName, projectTitle, subProjectTitle};
  // Taken before _chdir below, which changes the current directory of the whole process.
  const dtesk::platform::SavedCurrentDirectory saved;
  if (!saved.IsSaved()) {
    dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(saved.Error()), nullptr,
                                      dtesk::reporting::kNoKind);
    out.ClearProject();
    return FALSE;
  }
  const BOOL result = dtesk::reporting::Reporting(*this, dtesk::reporting::kNoKind, [&] {
    // Only the titles are emptied here. Clearing projectName as well would lose the caller's
    // request before GetProjectAttrRoughly has looked at it.
    projectTitle->Empty();
    subProjectTitle->Empty();
    const std::optional<CString> full = FullPathToClassify(*path);
    if (!full) {
      dtesk::reporting::RecordCode(*this, dtesk::errors::kUnusablePath);
      return FALSE;
    }
    // Entering the directory proves that it exists and is accessible; the walk itself works on the
    // path text and would classify a missing directory too.
    if (crt::_chdir(*full) != 0) {
      const DWORD error = GetLastError();
      // Without a system error code the failure is reported as a bad path instead of as "no
      // error".
      CFileException exception(error != 0
                                   ? CFileException::OsErrorToException(static_cast<LONG>(error))
                                   : static_cast<int>(CFileException::badPath),
                               static_cast<LONG>(error), *full);
      dtesk::reporting::RecordFileFailure(*this, exception, dtesk::reporting::kNoKind);
      return FALSE;
    }
    // The walk gets the full path: a relative path, made full again once the directory has
    // been entered, would name another directory. The caller's string stays as it was.
    CString classified = *full;
    // The 1 selects the exact rules.
    return GetProjectAttrRoughly(&classified, pathKind, modifiedTime, leafName, cpuType, cpuName,
                                 projectName, subProjectName, projectTitle, subProjectTitle, 1,
                                 nullptr);
  });
  // Also covers kind 10, for which the walk returns FALSE.
  if (!result) out.ClearProject();
  return result;
}

int VEZTeskZAQRFileHandler::GetProjectAttrRoughly(CString* path, LONG* pathKind,
                                                  CTime* modifiedTime, CString* leafName,
                                                  USHORT* cpuType, CString* cpuName,
                                                  CString* projectName, CString* subProjectName,
                                                  CString* projectTitle, CString* subProjectTitle,
                                                  SHORT strict, CString* /*extraText*/) {
  const Attributes out{path,    pathKind,    modifiedTime,   leafName,     cpuType,
                       cpuName, projectName, subProjectName, projectTitle, subProjectTitle};
  // Any value other than 1 selects the lenient rules.
  const bool exact = strict == 1;
  const BOOL result = dtesk::reporting::Reporting(*this, dtesk::reporting::kNoKind, [&] {
    TrimRightSpaceFromPathString(path);
    // Must be read before projectName is emptied below.
    const bool proposeUserDirectory = !projectName->IsEmpty();
    const std::optional<CString> full = FullPathToClassify(*path);
    if (!full) {
      dtesk::reporting::RecordCode(*this, dtesk::errors::kUnusablePath);
      path->Empty();
      return FALSE;
    }
    CString work = *full;
    // With a closing backslash the last component looks like the others, so "zaqr\" also matches
    // at the end of the path.
    AddBackSlashCString(&work);
    projectName->Empty();
    subProjectName->Empty();
    cpuName->Empty();
    *cpuType = 0;

    // Turns FALSE only when the exact rules meet an unreadable information file.
    BOOL walking = TRUE;
    LONG kind = kDriveRoot;
    CString resultPath;
    // Skips the root, as in "C:\". For the root alone the loop does not run and the kind stays 7.
    int cursor = 3;
    while (walking && cursor < work.GetLength()) {
      const int backslash = NextBackslash(work, cursor);
      const CString component = work.Mid(cursor, backslash - cursor + 1);
      const CString name = work.Mid(cursor, backslash - cursor);
      const CString componentPath = work.Left(backslash);

      bool advance = true;
      switch (kind) {
        case kOutside:
        case kDriveRoot:
          kind = ComponentIs(component, "zaqr\\", 5) ? kToolRoot : kOutside;
          break;
        case kToolRoot:
          if (ComponentIs(component, "usr\\", 4)) {
            kind = kUserDirectory;
          } else {
            kind = kOutside;
            advance = false;
          }
          break;
        case kUserDirectory: {
          CString file = componentPath + "\\" + "zaqr.dat";
          int hasTitle = 0;
          if (!GetZaqrAttr(InformationFileName(file), cpuType, cpuName, projectTitle, &hasTitle)) {
            // The lenient rules keep the directory as an invalid project and go on; the exact
            // rules stop here with kind 10.
            kind = exact ? kUnreadableInformationFile : kInvalidProject;
            if (exact) walking = FALSE;
          } else if (hasTitle != 0) {
            // The exact rules do not accept a long name as a project, even with a valid file; the
            // lenient ones shorten it after the walk.
            if (exact && IsLongProjectName(name)) {
              kind = kOutside;
              advance = false;
            } else {
              kind = kProject;
            }
          } else if (exact) {
            kind = kOutside;
            advance = false;
          } else {
            kind = kInvalidProject;
          }
          break;
        }
        case kProject:
        case kInvalidProject: {
          CString file = componentPath + "\\" + "zaq.dat";
          int hasTitle = 0;
          if (!GetZaqrAttr(InformationFileName(file), cpuType, cpuName, subProjectTitle,
                           &hasTitle)) {
            kind = exact ? kUnreadableInformationFile : kInvalidSubProject;
            // A sub-project is recognised by its CPU, not by its title, so hasTitle is not
            // consulted here.
            if (exact) walking = FALSE;
          } else if (*cpuType != 0) {
            if (exact && IsLongProjectName(name)) {
              kind = kOutside;
              // An earlier step has already stored the project's name and title, which do not
              // apply to a directory outside the tree.
              out.ClearProject();
              advance = false;
            } else {
              kind = kSubProject;
            }
          } else if (exact) {
            kind = kOutside;
            out.ClearProject();
            advance = false;
          } else {
            // Under the lenient rules a directory called "zaqr" below a project starts a new tree;
            // any other name without a CPU counts as an invalid sub-project.
            kind = ComponentIs(component, "zaqr\\", 5) ? kToolRoot : kInvalidSubProject;
          }
          break;
        }
        default:  // kSubProject, kInvalidSubProject
          kind = kOutside;
          out.ClearProject();
          advance = false;
          break;
      }
      // The cursor has not moved, so the next pass sees the same component under the new kind.
      if (!advance) continue;

      *leafName = name;
      switch (kind) {
        case kSubProject:
        case kInvalidSubProject:
          *subProjectName = name;
          break;
        case kProject:
        case kInvalidProject:
          *projectName = name;
          break;
        case kUserDirectory:
          resultPath = componentPath;
          break;
        default:
          // Takes the whole path, not just the part walked so far, including its closing
          // backslash.
          resultPath = work;
          break;
      }
      cursor = backslash + 1;
    }

    // A caller that wants no time passes none: the directory's status is then not read.
    if (walking && modifiedTime != nullptr) {
      CString statusPath = *full;
      // A root keeps its backslash, since "C:" alone would mean the current directory on that
      // drive.
      if (statusPath.GetLength() > 3 && dtesk::platform::EndsWithBackslash(statusPath.View())) {
        statusPath = statusPath.Left(statusPath.GetLength() - 1);
      }
      CFileStatus status;
      *modifiedTime = CFile::GetStatus(statusPath, status) ? status.m_mtime : CTime(0);
    }

    switch (kind) {
      case kSubProject:
      case kInvalidSubProject:
        // Only the lenient rules can arrive here with a long name. A shortened name no longer
        // matches the directory that was read, so the title and CPU go and the kind drops to 8.
        if (IsLongProjectName(*projectName)) {
          *projectName = ShortenedProjectName(*projectName);
          projectTitle->Empty();
          subProjectTitle->Empty();
          cpuName->Empty();
          *cpuType = 0;
          kind = kInvalidSubProject;
        }
        // A long sub-project name costs only the sub-project's own data; the project title stays.
        if (IsLongProjectName(*subProjectName)) {
          *subProjectName = ShortenedProjectName(*subProjectName);
          subProjectTitle->Empty();
          cpuName->Empty();
          *cpuType = 0;
          kind = kInvalidSubProject;
        }
        *path = resultPath;
        break;
      case kProject:
      case kInvalidProject:
        if (IsLongProjectName(*projectName)) {
          *projectName = ShortenedProjectName(*projectName);
          projectTitle->Empty();
          kind = kInvalidProject;
        }
        *path = resultPath;
        break;
      case kToolRoot:
      case kOutside:
      case kDriveRoot: {
        // The loop has not run in this case, so resultPath is still empty.
        if (kind == kDriveRoot) {
          resultPath = work;
          AddBackSlashCString(&resultPath);
        }
        // resultPath ends with a backslash here, so the proposal is simply appended: "C:\work\"
        // gives "C:\work\ZAQR\USR", and the tool root "C:\zaqr\" gives "C:\zaqr\USR". Without a
        // proposal the backslash is removed, except from a root of three characters.
        if (proposeUserDirectory) {
          *path = resultPath + (kind == kToolRoot ? "USR" : "ZAQR\\USR");
        } else if (resultPath.GetLength() > 3) {
          *path = resultPath.Left(resultPath.GetLength() - 1);
        } else {
          *path = resultPath;
        }
        break;
      }
      default:  // kUserDirectory, kUnreadableInformationFile
        *path = resultPath;
        break;
    }
    *pathKind = kind;
    // For kind 10 the caller gets FALSE although path and pathKind have been set.
    return walking;
  });
  if (!result) out.ClearProject();
  return result;
}
