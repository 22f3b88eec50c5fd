#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/raw_file_handler.h"
#include "interface/reporting.h"

// Creating, renaming, clearing, deleting and copying project directories.
//
// No clear or delete follows a directory link: a link met as an entry is removed as itself (its
// target untouched, its attributes never changed), and a directory that is a link is never entered.
//
// A drive root or the file system root is never the project of a clear, a delete, a rename or the
// target of a copy: such a call is refused before anything is touched (file failure, OS error 5,
// the path as file name).

using dtesk::reporting::kNoKind;
using dtesk::reporting::RecordCode;
using dtesk::reporting::RecordOsFailure;
using dtesk::reporting::Reporting;

namespace {

constexpr LONG kScopeTree = 1;
constexpr LONG kScopeFiles = 2;
constexpr LONG kScopeTable = 3;
constexpr int kWritable = crt::_S_IREAD | crt::_S_IWRITE;
constexpr UINT kCopyTargetMode = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;
constexpr const char* kEveryEntry = "*.*";
constexpr const char* kLevelClose = ";";

// True when path, made full, is a drive root ("T:\\", "T:", "T:\\..") or a directory whose POSIX
// form is the file system root (C: maps to "/" by default, and any drive may be mapped there).
bool IsFileSystemRoot(const char* path) {
  std::unique_ptr<char, decltype(&std::free)> full(crt::_fullpath(nullptr, path, 0), &std::free);
  if (!full) return false;
  const std::string text = full.get();
  if (text.size() == 3 && text[1] == ':' && text[2] == '\\') return true;
  return dtesk::platform::IsFileSystemRoot(text);
}

// Refuses a root as the project of a directory operation; true when path may be worked on.
bool RefuseRoot(VEZTeskErrorHandler& handler, const CString& path) {
  if (!IsFileSystemRoot(path)) return true;
  RecordOsFailure(handler, static_cast<LONG>(ERROR_ACCESS_DENIED), path, kNoKind);
  return false;
}

// directory + '\' (unless it ends with one) + name.
CString Join(const CString& directory, const char* name) {
  CString path = directory;
  AddBackSlashCString(&path);
  path += name;
  return path;
}

bool IsLevelOpen(const S_PrjFileWild& record) { return record.lpszName[0] == '\0'; }
bool IsLevelClose(const S_PrjFileWild& record) {
  return std::strcmp(record.lpszName, kLevelClose) == 0;
}
bool IsTableEnd(const S_PrjFileWild& record) { return record.lpszName == nullptr; }

using dtesk::platform::EntryType;

// The type of the entry named by path, not following a link at its last component, whatever the
// path's earlier components are.
std::optional<EntryType> OwnType(const char* path) {
  return dtesk::platform::EntryTypeNoFollow(path);
}

// True when the entry named by path is itself a link (to a file or a directory).
bool IsLinkEntry(const char* path) {
  const std::optional<EntryType> type = OwnType(path);
  return type && dtesk::platform::IsLink(*type);
}

// Removes the link of type `type` at path as itself, whatever it leads to. False, with the
// failure recorded, when it cannot be removed.
bool RemoveLink(VEZTeskErrorHandler& handler, const CString& path, EntryType type) {
  const bool toDirectory = type == EntryType::directoryLink;
  if ((toDirectory ? crt::_rmdir(path) : crt::remove(path)) == 0) return true;
  RecordOsFailure(handler, static_cast<LONG>(GetLastError()), path, kNoKind);
  return false;
}

// A copy never writes through a link that stands where it puts a file or a directory: the link
// is removed as itself first.
bool RemoveLinkInTheWay(VEZTeskErrorHandler& handler, const CString& path) {
  const std::optional<EntryType> type = OwnType(path);
  return !type || !dtesk::platform::IsLink(*type) || RemoveLink(handler, path, *type);
}

// What stands at a copy's target before the copy.
enum class CopyTarget { absent, link, source, other };

// `*linkType`: the type of a link found there.
CopyTarget ExamineCopyTarget(const char* source, const char* target, EntryType* linkType) {
  const std::optional<EntryType> type = OwnType(target);
  if (!type) return CopyTarget::absent;
  *linkType = *type;
  if (dtesk::platform::IsLink(*type)) return CopyTarget::link;
  return dtesk::platform::SameEntry(source, target) ? CopyTarget::source : CopyTarget::other;
}

void MakeWritable(const char* path) { crt::_chmod(path, kWritable); }

// Opens a handle on the directory at `path`, leaving the last error as it was when it cannot.
void OpenQuietly(dtesk::platform::DirectoryHandle& handle, const CString& path) {
  const DWORD lastError = GetLastError();
  if (handle.Open(path) != ERROR_SUCCESS) SetLastError(lastError);
}

// The name of a table file record on disk: lpszName, or the directory's last component followed by
// it when the record says so.
CString RecordFileName(const S_PrjFileWild& record, const CString& directoryName) {
  return record.bPrjNamePrefix == 1 ? directoryName + record.lpszName : CString(record.lpszName);
}

}  // namespace

int VEZTeskRawFileHandler::ClearDir_File(CString* directory, LONG scope, const char* pattern,
                                         LONG depth) {
  if (depth <= 0) {
    RecordCode(*this, dtesk::errors::kDepthUsedUp);
    return FALSE;
  }
  return Reporting(*this, kNoKind, [&] {
    if (IsLinkEntry(*directory)) return TRUE;
    const CString search = Join(*directory, scope == kScopeTable ? pattern : kEveryEntry);
    // The directory is read for this search alone: what it lists is about to go.
    const dtesk::platform::ListingsNotKept notKept;
    CFileFind finder;
    if (!finder.FindFile(search)) {
      const DWORD error = GetLastError();
      if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) return TRUE;
      RecordOsFailure(*this, static_cast<LONG>(error), search, kNoKind);
      return FALSE;
    }
    // The files go through a handle on the directory, opened at the first one (where it cannot
    // be opened, through their paths).
    dtesk::platform::DirectoryHandle handle;
    bool handleTried = false;
    DWORD searchError = ERROR_SUCCESS;
    for (BOOL more = TRUE; more;) {
      more = finder.FindNextFile();
      searchError = more ? ERROR_SUCCESS : GetLastError();
      if (finder.IsDots()) continue;
      CString entry = finder.GetFilePath();
      DWORD removal = ERROR_SUCCESS;
      if (finder.IsDirectory()) {
        if (scope != kScopeTree) continue;
        if (!IsLinkEntry(entry)) {
          if (!ClearDir_File(&entry, kScopeTree, pattern, depth - 1)) return FALSE;
          MakeWritable(entry);
        }
        if (crt::_rmdir(entry) != 0) removal = GetLastError();
      } else {
        if (!handleTried) {
          handleTried = true;
          OpenQuietly(handle, finder.GetRoot());
        }
        removal = handle.RemoveFileMadeWritable(finder.GetFileName().Str(), entry.Str());
      }
      if (removal != ERROR_SUCCESS) {
        RecordOsFailure(*this, static_cast<LONG>(removal), entry, kNoKind);
        return FALSE;
      }
    }
    if (searchError == ERROR_SUCCESS || searchError == ERROR_NO_MORE_FILES) return TRUE;
    RecordOsFailure(*this, static_cast<LONG>(searchError), search, kNoKind);
    return FALSE;
  });
}

int VEZTeskRawFileHandler::ClearProjectDir(CString* path, LONG scope, LONG depth,
                                           const S_PrjFileWild** wildcards) {
  if (!RefuseRoot(*this, *path)) return FALSE;
  if (scope == kScopeTree || scope == kScopeFiles) return ClearDir_File(path, scope, "", depth);
  if (scope != kScopeTable) return TRUE;
  if (depth <= 0) {
    RecordCode(*this, dtesk::errors::kDepthUsedUp);
    return FALSE;
  }
  if (IsTableEnd(**wildcards)) return TRUE;
  return Reporting(*this, kNoKind, [&] {
    if (IsLinkEntry(*path)) return TRUE;
    for (;;) {
      const S_PrjFileWild& record = **wildcards;
      if (IsLevelOpen(record)) {
        CString level = *path + record.lpszDir;
        ++*wildcards;
        if (!IsLinkEntry(level)) {
          VEZTeskRawFileHandler::ClearProjectDir(&level, kScopeTable, depth - 1, wildcards);
          MakeWritable(level);
        }
        crt::_rmdir(level);
        while (!IsTableEnd(**wildcards) &&
               !(IsLevelClose(**wildcards) && *path + (*wildcards)->lpszDir == level)) {
          ++*wildcards;
        }
        if (IsTableEnd(**wildcards)) return TRUE;
      } else if (IsLevelClose(record)) {
        return TRUE;
      } else {
        const CString name = RecordFileName(record, LastPathComponent(*path));
        if (!ClearDir_File(path, kScopeTable, name, depth)) return FALSE;
      }
      ++*wildcards;
      if (IsTableEnd(**wildcards)) return TRUE;
    }
  });
}

int VEZTeskRawFileHandler::DeleteProjectDir(CString* path, LONG scope, LONG depth,
                                            const S_PrjFileWild** wildcards) {
  if (!RefuseRoot(*this, *path)) return FALSE;
  const int result = VEZTeskRawFileHandler::ClearProjectDir(path, scope, depth, wildcards);
  if (result) {
    if (!IsLinkEntry(*path)) MakeWritable(*path);
    crt::_rmdir(*path);
  }
  return result;
}

int VEZTeskRawFileHandler::CopyFileA(CString* sourceFile, CString* targetDirectory) {
  return Reporting(*this, kNoKind, [&] {
    // The target is looked at before the source is opened: the look changes nothing, and it takes
    // in the directory changes the copy of the previous file made. The source's open and the
    // target's answer as of that look; the new content's last look before it takes its name reads
    // the changes again.
    dtesk::platform::ChangesTakenOnce changes;
    const CString target = Join(*targetDirectory, LastPathComponent(*sourceFile));
    EntryType linkType = EntryType::fileLink;
    const CopyTarget found = ExamineCopyTarget(*sourceFile, target, &linkType);
    CFile source;
    CFileException error;
    if (!source.Open(*sourceFile, CFile::modeRead, &error)) {
      dtesk::reporting::RecordFileFailure(*this, error, kNoKind);
      return FALSE;
    }
    switch (found) {
      case CopyTarget::link:
        changes.End();  // the target's open must see the link gone
        if (!RemoveLink(*this, target, linkType)) return FALSE;
        break;
      case CopyTarget::source:
        // What an exclusive open of the source's own file answers; nothing is touched.
        RecordOsFailure(*this, static_cast<LONG>(ERROR_SHARING_VIOLATION), target, kNoKind);
        return FALSE;
      case CopyTarget::other:
        MakeWritable(target);
        break;
      case CopyTarget::absent:
        break;
    }
    CFile copy;
    if (!copy.Open(target, kCopyTargetMode, &error)) {
      dtesk::reporting::RecordFileFailure(*this, error, kNoKind);
      return FALSE;
    }
    changes.End();
    CFileStatus status;
    bool statusRead = false;
    DWORD statusError = ERROR_SUCCESS;
    const int copied = Reporting(*this, kNoKind, [&] {
      statusRead = dtesk::platform::CopyFileDataAndStatus(source, copy, status);
      if (!statusRead) statusError = GetLastError();
      return TRUE;
    });
    source.Abort();
    if (!copied) {
      copy.Abort();
      return FALSE;
    }
    // The source's times and attributes go to the copy through its own descriptor, before it is
    // closed (a failure throws as CFile::SetStatus does).
    if (statusRead) dtesk::platform::SetOpenFileStatus(copy, target, status);
    // A failed close of the copy may have lost its data: that is a failure of the copy.
    const int closed = Reporting(*this, kNoKind, [&] {
      copy.Close();
      return TRUE;
    });
    if (!closed) return FALSE;
    if (!statusRead) {
      RecordOsFailure(*this, static_cast<LONG>(statusError), *sourceFile, kNoKind);
      return FALSE;
    }
    return TRUE;
  });
}

int VEZTeskRawFileHandler::CopyDir_File(CString* source, CString* target, LONG scope,
                                        const char* pattern, LONG depth, int required) {
  if (depth <= 0) {
    RecordCode(*this, dtesk::errors::kDepthUsedUp);
    return FALSE;
  }
  return Reporting(*this, kNoKind, [&] {
    const CString search = Join(*source, scope == kScopeTable ? pattern : kEveryEntry);
    CFileFind finder;
    if (!finder.FindFile(search)) {
      const DWORD error = GetLastError();
      if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) {
        if (required != 1) return TRUE;
        RecordCode(*this, dtesk::errors::kRequiredFileMissing);
        return FALSE;
      }
      RecordOsFailure(*this, static_cast<LONG>(error), search, kNoKind);
      return FALSE;
    }
    DWORD searchError = ERROR_SUCCESS;
    for (BOOL more = TRUE; more;) {
      more = finder.FindNextFile();
      searchError = more ? ERROR_SUCCESS : GetLastError();
      if (finder.IsDots()) continue;
      CString entry = finder.GetFilePath();
      if (!finder.IsDirectory()) {
        if (!CopyFileA(&entry, target)) return FALSE;
      } else if (scope == kScopeTree) {
        CString subTarget = Join(*target, finder.GetFileName());
        if (!RemoveLinkInTheWay(*this, subTarget)) return FALSE;
        crt::_mkdir(subTarget);
        if (!CopyDir_File(&entry, &subTarget, kScopeTree, pattern, depth - 1, 0)) return FALSE;
      }
    }
    if (searchError == ERROR_SUCCESS || searchError == ERROR_NO_MORE_FILES) return TRUE;
    RecordOsFailure(*this, static_cast<LONG>(searchError), search, kNoKind);
    return FALSE;
  });
}

// Scopes other than 1, 2 and 3 copy nothing and answer FALSE (nothing recorded).
int VEZTeskRawFileHandler::CopyProjectDir(CString* source, CString* target, LONG scope, LONG depth,
                                          const S_PrjFileWild** wildcards) {
  if (!RefuseRoot(*this, *target)) return FALSE;
  if (scope == kScopeTree || scope == kScopeFiles) {
    return CopyDir_File(source, target, scope, "", depth, 0);
  }
  if (scope != kScopeTable) return FALSE;
  if (depth <= 0) {
    RecordCode(*this, dtesk::errors::kDepthUsedUp);
    return FALSE;
  }
  if (IsTableEnd(**wildcards)) return TRUE;
  return Reporting(*this, kNoKind, [&] {
    for (;;) {
      const S_PrjFileWild& record = **wildcards;
      if (IsLevelOpen(record)) {
        const CString sourceLevel = *source + record.lpszDir;
        CString targetLevel = *target + record.lpszDir;
        if (!RemoveLinkInTheWay(*this, targetLevel)) return FALSE;
        CString created = targetLevel;
        CString noName;
        CreateProjectDir(&created, &noName, kScopeTable, nullptr);
        const bool required = record.bRequired == 1;
        ++*wildcards;
        CString nestedSource = sourceLevel;
        const int copied = VEZTeskRawFileHandler::CopyProjectDir(&nestedSource, &targetLevel,
                                                                 kScopeTable, depth - 1, wildcards);
        if (required) {
          if (!copied) return FALSE;
        } else {
          while (!IsTableEnd(**wildcards) &&
                 !(IsLevelClose(**wildcards) && *source + (*wildcards)->lpszDir == sourceLevel)) {
            ++*wildcards;
          }
          crt::_rmdir(targetLevel);
        }
        if (IsTableEnd(**wildcards)) return TRUE;
      } else if (IsLevelClose(record)) {
        return TRUE;
      } else if (record.bNoCopy != 1) {
        const CString name = RecordFileName(record, LastPathComponent(*source));
        if (!CopyDir_File(source, target, kScopeTable, name, depth, record.bRequired)) return FALSE;
        if (record.bPrjNamePrefix == 1) {
          const CString renamed = RecordFileName(record, LastPathComponent(*target));
          crt::rename(Join(*target, name), Join(*target, renamed));
        }
      }
      ++*wildcards;
      if (IsTableEnd(**wildcards)) return TRUE;
    }
  });
}

int VEZTeskRawFileHandler::CreateProjectDir(CString* path, CString* name, LONG /*type*/,
                                            void* /*projectInfo*/) {
  return Reporting(*this, kNoKind, [&] {
    CString full = *path;
    if (!name->IsEmpty()) full = Join(full, *name);
    *path = full;
    const std::string text = full.Str();
    const dtesk::platform::CodePageInfo& cp = dtesk::platform::ActiveCodePage();
    const auto ensureDirectory = [&](std::size_t end) {
      std::string prefix = text.substr(0, end);
      SHORT diagnosis = kPathMissing;
      PathDiagnosis(reinterpret_cast<unsigned char*>(prefix.data()), &diagnosis);
      return diagnosis == kPathIsDirectory || crt::_mkdir(prefix.c_str()) == 0;
    };
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t size = dtesk::platform::CharSizeAt(cp, text.data(), i, text.size());
      const bool separator = size == 1 && (text[i] == '\\' || text[i] == '/');
      const bool driveRoot = i > 0 && text[i - 1] == ':';
      if (separator && i > 0 && !driveRoot && !ensureDirectory(i)) {
        RecordCode(*this, dtesk::errors::kDirectoryNotCreated);
        return FALSE;
      }
      i += size;
    }
    if (!ensureDirectory(text.size())) {
      RecordCode(*this, dtesk::errors::kDirectoryNotCreated);
      return FALSE;
    }
    return TRUE;
  });
}

// The new name replaces the last component only: a name that holds a separator or a drive colon,
// or is "." or "..", or is empty, is refused (file failure, OS error 123, the name as file name).
int VEZTeskRawFileHandler::RenameProjectDir(CString* path, CString* newName, LONG /*type*/) {
  if (!RefuseRoot(*this, *path)) return FALSE;
  if (newName->IsEmpty() || !dtesk::host::IsPlainName(*newName)) {
    RecordOsFailure(*this, static_cast<LONG>(ERROR_INVALID_NAME), *newName, kNoKind);
    return FALSE;
  }
  return Reporting(*this, kNoKind, [&] {
    const char* text = *path;
    const char* separator = dtesk::host::FindLastSeparator(text);
    CString newPath;
    if (separator == nullptr) {
      newPath = *newName;
    } else if (separator == text) {
      newPath = "\\" + *newName;
    } else {
      newPath = path->Left(static_cast<int>(separator - text) + 1) + *newName;
    }
    if (crt::rename(*path, newPath) != 0) {
      RecordOsFailure(*this, static_cast<LONG>(GetLastError()), *path, kNoKind);
      return FALSE;
    }
    return TRUE;
  });
}
