#include "platform/fs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <string>
#include <vector>

#include "platform/core/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/sys.h"

namespace dtesk::platform {
namespace {

constexpr UINT kWriteExclusive = 0x0001 | 0x0010;

void Fill(CFileException* error, DWORD code, LPCTSTR path) {
  SetLastError(code);
  if (!error) return;
  error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
  error->m_lOsError = static_cast<LONG>(code);
  error->m_strFileName = path;
}

// Copies every extended attribute of `from` to `to`. 0 or an errno.
int CopyXattrs(int from, int to) {
  std::vector<char> names(1024);
  ssize_t length;
  while ((length = sys::FlistXattr(from, names.data(), names.size())) < 0 && errno == ERANGE) {
    names.resize(names.size() * 4);
  }
  if (length < 0) return errno == EOPNOTSUPP ? 0 : errno;
  std::vector<char> value(4096);
  for (ssize_t offset = 0; offset < length;) {
    const char* name = names.data() + offset;
    offset += static_cast<ssize_t>(std::char_traits<char>::length(name)) + 1;
    ssize_t size;
    while ((size = sys::FgetXattr(from, name, value.data(), value.size())) < 0 && errno == ERANGE) {
      value.resize(value.size() * 4);
    }
    if (size < 0) return errno;
    if (sys::FsetXattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0 && errno != EOPNOTSUPP) {
      return errno;
    }
  }
  return 0;
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = sys::Write(fd, data, size);
    if (n < 0) return errno;
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

struct FileReplacement::State {
  std::string path;            // as passed
  detail::Resolved resolved;
  int lockFd = -1;             // the old file, held exclusively
  struct stat old {};
  bool existed = false;
  bool inPlace = false;        // several hard links or a symbolic link: rewrite the file itself
  int tempFd = -1;
  std::string tempPath;
  std::string pending;         // content of an in-place rewrite, written at Commit
  DWORD failure = 0;           // the first failure of a Write

  ~State() {
    if (tempFd >= 0) sys::Close(tempFd);
    if (!tempPath.empty()) sys::UnlinkAt(AT_FDCWD, tempPath.c_str(), 0);
    if (lockFd >= 0) sys::Close(lockFd);
  }

  DWORD CreateTemporary() {
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
      std::string name(1, '.');
      name.append(resolved.diskName, 0, 200);
      name.append(".dtesk-");
      name.append(std::to_string(random()));
      const std::string candidate = detail::JoinPosix(resolved.Parent(), name);
      tempFd = sys::OpenAt(AT_FDCWD, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      if (tempFd >= 0) {
        tempPath = candidate;
        return ERROR_SUCCESS;
      }
      if (errno != EEXIST) return detail::WindowsErrorFromErrno(errno);
    }
    return ERROR_FILE_EXISTS;
  }

  // Gives the new file the old one's owner, group, mode and extended attributes, marks it archived,
  // and flushes it to the disk. 0 or an errno.
  int PrepareTemporary() {
    if (existed) {
      if (sys::Fchown(tempFd, old.st_uid, old.st_gid) != 0 && errno != EPERM) return errno;
      if (sys::Fchmod(tempFd, old.st_mode & 07777) != 0) return errno;
      if (const int error = CopyXattrs(lockFd, tempFd)) return error;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      if (sys::Fchmod(tempFd, 0666 & ~mask) != 0) return errno;
    }
    struct stat st {};
    if (sys::Fstat(tempFd, &st) != 0) return errno;
    if (const int error = detail::MarkArchived(tempFd, st, resolved.diskName, !existed)) return error;
    // The flush protects the old content from a crash between rename and write-back; a new file
    // has none, and is made as any create-and-write makes it.
    if (!existed) return 0;
    return sys::Fsync(tempFd) == 0 ? 0 : errno;
  }

  DWORD CommitByRename() {
    if (const int error = PrepareTemporary()) return detail::WindowsErrorFromErrno(error);
    const unsigned flags = existed ? 0u : static_cast<unsigned>(RENAME_NOREPLACE);
    if (sys::RenameAt(AT_FDCWD, tempPath.c_str(), AT_FDCWD, resolved.posix.c_str(), flags) != 0) {
      return errno == EEXIST ? ERROR_FILE_EXISTS : detail::WindowsErrorFromErrno(errno);
    }
    tempPath.clear();
    const int directory = sys::OpenAt(AT_FDCWD, resolved.Parent().c_str(), O_RDONLY | O_DIRECTORY);
    if (directory >= 0) {
      sys::Fsync(directory);
      sys::Close(directory);
    }
    return ERROR_SUCCESS;
  }

  DWORD CommitInPlace() {
    if (sys::Truncate(lockFd, 0) != 0 || sys::Seek(lockFd, 0, SEEK_SET) < 0) {
      return detail::WindowsErrorFromErrno(errno);
    }
    if (const int error = WriteAll(lockFd, pending.data(), pending.size())) {
      return detail::WindowsErrorFromErrno(error);
    }
    struct stat st {};
    if (sys::Fstat(lockFd, &st) != 0) return detail::WindowsErrorFromErrno(errno);
    if (const int error = detail::MarkArchived(lockFd, st, resolved.diskName, false)) {
      return detail::WindowsErrorFromErrno(error);
    }
    return sys::Fsync(lockFd) == 0 ? ERROR_SUCCESS : detail::WindowsErrorFromErrno(errno);
  }
};

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() = default;

BOOL FileReplacement::Begin(LPCTSTR path, CFileException* error) {
  Abandon();
  auto state = std::make_unique<State>();
  state->path = path ? path : "";
  DWORD result = path ? detail::Resolve(path, state->resolved) : ERROR_INVALID_PARAMETER;
  if (result == ERROR_DIRECTORY) result = ERROR_PATH_NOT_FOUND;
  if (!result && state->resolved.exists) {
    detail::OpenedFile opened;
    result = detail::OpenFile(path, kWriteExclusive, opened);
    if (!result) {
      state->lockFd = opened.fd;
      state->old = opened.st;
      state->resolved = opened.resolved;
      state->existed = true;
      const detail::StoredAttributes stored = detail::ReadStored(opened.fd, opened.st.st_dev);
      if (stored.error) {
        result = detail::WindowsErrorFromErrno(stored.error);
      } else if (stored.present && (stored.value & (detail::kHidden | detail::kSystem))) {
        result = ERROR_ACCESS_DENIED;
      }
      struct stat link {};
      if (!result && sys::StatAt(AT_FDCWD, state->resolved.posix.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0) {
        state->inPlace = S_ISLNK(link.st_mode) || opened.st.st_nlink > 1;
      }
    }
  } else if (!result && state->resolved.diskName.empty()) {
    result = ERROR_INVALID_NAME;
  }
  if (!result && !state->inPlace) result = state->CreateTemporary();
  if (result) {
    Fill(error, result, path);
    return FALSE;
  }
  m_state = std::move(state);
  return TRUE;
}

void FileReplacement::Write(const void* data, UINT count) {
  if (!m_state) CFileException::ThrowOsError(static_cast<LONG>(ERROR_INVALID_HANDLE));
  if (m_state->failure) CFileException::ThrowOsError(static_cast<LONG>(m_state->failure), m_state->path.c_str());
  const auto* bytes = static_cast<const char*>(data);
  if (m_state->inPlace) {
    m_state->pending.append(bytes, count);
    return;
  }
  if (const int error = WriteAll(m_state->tempFd, bytes, count)) {
    m_state->failure = detail::WindowsErrorFromErrno(error);
    SetLastError(m_state->failure);
    CFileException::ThrowOsError(static_cast<LONG>(m_state->failure), m_state->path.c_str());
  }
}

BOOL FileReplacement::Commit(CFileException* error) {
  if (!m_state) {
    Fill(error, ERROR_INVALID_HANDLE, "");
    return FALSE;
  }
  DWORD result = m_state->failure;
  if (!result) result = m_state->inPlace ? m_state->CommitInPlace() : m_state->CommitByRename();
  const std::string path = m_state->path;
  m_state.reset();
  if (result) {
    Fill(error, result, path.c_str());
    return FALSE;
  }
  return TRUE;
}

void FileReplacement::Abandon() { m_state.reset(); }

BOOL ReplaceFileContent(LPCTSTR path, const void* data, std::size_t size, CFileException* error) {
  FileReplacement replacement;
  if (!replacement.Begin(path, error)) return FALSE;
  const auto* bytes = static_cast<const char*>(data);
  try {
    while (size > 0) {
      const UINT chunk = static_cast<UINT>(std::min<std::size_t>(size, 1u << 30));
      replacement.Write(bytes, chunk);
      bytes += chunk;
      size -= chunk;
    }
  } catch (CFileException* thrown) {
    Fill(error, static_cast<DWORD>(thrown->m_lOsError), path);
    thrown->Delete();
    return FALSE;
  }
  return replacement.Commit(error);
}

}  // namespace dtesk::platform
