#include "dtesk/file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <vector>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/attributes.h"
#include "platform/fs/dir_cache.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_access_posix.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/private_content.h"
#include "platform/fs/resolve.h"
#include "platform/fs/sys.h"

namespace {

using namespace dtesk::platform;

using detail::Throw;

[[noreturn]] void ThrowErrno(const CString& fileName) {
  Throw(detail::ErrorFromErrno(errno), fileName);
}

}  // namespace

struct CFile::Replacement {
  detail::PrivateContent content;
  int entryFd = -1;  // the entry replaced, open and locked until the end; -1 for a new file
  // For a new file's last look, in its directory, before it is put in place: the directory's
  // POSIX path, the name on disk and the folded Windows name, and whether the way to the directory
  // goes through a link.
  std::string parent;
  std::string diskName;
  std::string folded;
  bool throughLink = false;
  bool hadData = false;  // the entry held content, which a crash after the rename must not cost
  bool failed = false;   // a change of the new content failed (and was thrown)
  // A new entry's content whose name does not begin with a dot: its private file stores no
  // attribute value when made, and nothing of this open stores one later (the archive bit of a
  // create is set already).
  bool nothingStored = false;

  // Takes over the open entry (if any) and makes the private file for it. 0 or the Windows error
  // (the entry then closed).
  DWORD Begin(const detail::OpenedFile& opened) {
    const detail::Resolved& resolved = opened.resolved;
    entryFd = opened.fd;
    parent = resolved.Parent();
    diskName = resolved.diskName;
    if (entryFd < 0) {
      detail::FoldNameInto(resolved.WindowsName(), folded);
      throughLink = resolved.throughLink;
    }
    hadData = entryFd >= 0 && opened.st.st_size > 0;
    nothingStored = entryFd < 0 && !diskName.empty() && diskName[0] != '.';
    const int error = content.Create(parent, resolved.posix, diskName, entryFd,
                                     entryFd >= 0 ? &opened.st : nullptr);
    if (!error) return ERROR_SUCCESS;
    Finish();
    return error == ENOENT ? ERROR_PATH_NOT_FOUND : detail::ErrorFromErrno(error);
  }

  // Puts the content in place. 0 or the Windows error (the content then dropped).
  DWORD Commit() {
    using Placement = detail::PrivateContent::Placement;
    if (entryFd < 0 && NameTakenMeanwhile()) {
      content.Discard();
      return ERROR_FILE_EXISTS;
    }
    const int error =
        content.Commit(entryFd >= 0 ? Placement::replace : Placement::newEntry, hadData);
    if (error == EEXIST) return ERROR_FILE_EXISTS;
    return error ? detail::ErrorFromErrno(error) : ERROR_SUCCESS;
  }

  // Whether an entry of the new file's name, in any case, has appeared in its directory since the
  // open: the changes queued by now are taken in first. The directory the content is linked into is
  // looked at, whatever its path leads through.
  bool NameTakenMeanwhile() const {
    const std::string_view exact = diskName;
    detail::EntryAnswer answer;
    bool listFailed = false;
    return detail::FindEntry(parent, &exact, folded, throughLink, true, answer, &listFailed) == 0;
  }

  // Closes the entry, which gives up its lock.
  void Finish() {
    if (entryFd >= 0) sys::Close(entryFd);
    entryFd = -1;
  }
};

bool dtesk::platform::detail::OpenFileAccess::NothingStored(const CFile& file) {
  return file.replacement_ && file.replacement_->nothingStored;
}

void CFile::ReplacementDeleter::operator()(Replacement* replacement) const { delete replacement; }

BOOL CFile::OpenAndMeasure(LPCTSTR fileName, UINT openFlags, CFileException* error,
                           ULONGLONG* length) {
  Abort();
  // One per thread: the POSIX path it holds keeps its storage from one open to the next.
  thread_local detail::OpenedFile opened;
  DWORD result = fileName ? detail::OpenFile(fileName, openFlags, opened, length != nullptr)
                          : ERROR_INVALID_PARAMETER;
  std::unique_ptr<Replacement> replacement;
  if (result == ERROR_SUCCESS && opened.replaceWhole) {
    replacement = std::make_unique<Replacement>();
    result = replacement->Begin(opened);
  }
  if (result != ERROR_SUCCESS) {
    detail::FillException(error, result, fileName);
    return FALSE;
  }
  fd_ = replacement ? replacement->content.Descriptor() : opened.fd;
  replacement_ = std::move(replacement);
  uncaughtAtOpen_ = std::uncaught_exceptions();
  access_ = openFlags & 3;
  archiveSet_ = opened.created || (openFlags & (modeCreate | modeNoTruncate)) == modeCreate;
  m_strFileName = CString(std::move(opened.resolved.windows));
  if (length) *length = replacement_ ? 0 : static_cast<ULONGLONG>(opened.st.st_size);
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (access_ == modeWrite) Throw(ERROR_ACCESS_DENIED, m_strFileName);
  // One read, as one ReadFile: a regular file gives everything up to the end in one call.
  const ssize_t n = sys::Read(fd_, buffer, count);
  if (n < 0) ThrowErrno(m_strFileName);
  return static_cast<UINT>(n);
}

void CFile::Write(const void* buffer, UINT count) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (access_ == modeRead) Throw(ERROR_ACCESS_DENIED, m_strFileName);
  if (count == 0) return;
  MarkWritten();
  const auto* bytes = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = sys::Write(fd_, bytes + done, count - done);
    if (n < 0) FailChange(detail::ErrorFromErrno(errno));
    if (n == 0) FailChange(ERROR_DISK_FULL);
    done += static_cast<std::size_t>(n);
  }
}

void CFile::FailChange(DWORD error) {
  if (replacement_) replacement_->failed = true;
  Throw(error, m_strFileName);
}

void CFile::MarkWritten() {
  if (archiveSet_) return;
  struct stat st {};
  if (sys::Fstat(fd_, &st) != 0) ThrowErrno(m_strFileName);
  if (const int error = detail::MarkArchived(fd_, st, "", false)) {
    Throw(detail::ErrorFromErrno(error), m_strFileName);
  }
  archiveSet_ = true;
}

namespace dtesk::platform {
namespace {

constexpr std::size_t kKernelCopyChunk = std::size_t{1} << 30;
constexpr UINT kBufferedCopyBlock = 1024 * 1024;

// Errors of copy_file_range that only say the system cannot copy these two files itself.
bool KernelCopyRefused(int error) {
  return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
         error == EBADF;
}

// Errors that concern the file written to.
bool TargetError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace

ULONGLONG CopyFileData(CFile& source, CFile& target) {
  return detail::OpenFileAccess::CopyRest(source, target, {});
}

}  // namespace dtesk::platform

ULONGLONG dtesk::platform::detail::OpenFileAccess::CopyRest(
    CFile& source, CFile& target, const std::function<bool(ULONGLONG copied)>& atEnd) {
  if (source.fd_ < 0) Throw(ERROR_INVALID_HANDLE, source.m_strFileName);
  if (source.access_ == CFile::modeWrite) Throw(ERROR_ACCESS_DENIED, source.m_strFileName);
  if (target.fd_ < 0) Throw(ERROR_INVALID_HANDLE, target.m_strFileName);
  if (target.access_ == CFile::modeRead) Throw(ERROR_ACCESS_DENIED, target.m_strFileName);
  // A copy that fails part-way leaves the target incomplete: an all-or-nothing target then keeps
  // its old content.
  try {
    // Nothing left: no write, so no archive bit, as when the first Read returns 0. A target
    // whose archive bit is set already needs no look: an empty copy then writes nothing either.
    if (!target.archiveSet_) {
      const off_t position = sys::Seek(source.fd_, 0, SEEK_CUR);
      struct stat st {};
      if (position < 0 || sys::Fstat(source.fd_, &st) != 0) ThrowErrno(source.m_strFileName);
      if (S_ISREG(st.st_mode) && position >= st.st_size) return 0;
      target.MarkWritten();
    }
    ULONGLONG copied = 0;
    bool endAsked = !atEnd;
    for (;;) {
      const ssize_t n = sys::CopyFileRange(source.fd_, target.fd_, kKernelCopyChunk);
      if (n == 0) return copied;
      if (n > 0) {
        copied += static_cast<ULONGLONG>(n);
        if (!endAsked) {
          endAsked = true;
          if (atEnd(copied)) return copied;
        }
        continue;
      }
      const int error = errno;
      if (copied != 0 || !KernelCopyRefused(error)) {
        errno = error;
        ThrowErrno(TargetError(error) ? target.m_strFileName : source.m_strFileName);
      }
      break;  // the system cannot copy these two files itself
    }
    std::vector<unsigned char> buffer(kBufferedCopyBlock);
    for (UINT got = source.Read(buffer.data(), kBufferedCopyBlock); got != 0;
         got = source.Read(buffer.data(), kBufferedCopyBlock)) {
      target.Write(buffer.data(), got);
      copied += got;
    }
    return copied;
  } catch (CFileException*) {
    if (target.replacement_) target.replacement_->failed = true;
    throw;
  }
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (from > end) Throw(ERROR_INVALID_PARAMETER, m_strFileName);
  const off_t position = sys::Seek(fd_, static_cast<off_t>(offset), static_cast<int>(from));
  if (position < 0) {
    if (errno == EINVAL) {
      SetLastError(ERROR_NEGATIVE_SEEK);
      throw new CFileException(CFileException::badSeek, static_cast<LONG>(ERROR_NEGATIVE_SEEK),
                               m_strFileName);
    }
    ThrowErrno(m_strFileName);
  }
  return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetPosition() const {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  const off_t position = sys::Seek(fd_, 0, SEEK_CUR);
  if (position < 0) ThrowErrno(m_strFileName);
  return static_cast<ULONGLONG>(position);
}

ULONGLONG CFile::GetLength() const {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  struct stat st {};
  if (sys::Fstat(fd_, &st) != 0) ThrowErrno(m_strFileName);
  return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG length) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (access_ == modeRead) Throw(ERROR_ACCESS_DENIED, m_strFileName);
  if (sys::Truncate(fd_, static_cast<off_t>(length)) != 0)
    FailChange(detail::ErrorFromErrno(errno));
}

void CFile::Flush() {
  if (fd_ < 0) return;
  if (sys::Fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(m_strFileName);
}

void CFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (replacement_) {
    // The private file's descriptor is the content's to close. Content whose change failed is
    // dropped without a second report: the change has thrown already.
    const auto replacement = std::move(replacement_);
    if (replacement->failed) {
      replacement->content.Discard();
      replacement->Finish();
      return;
    }
    const DWORD error = replacement->Commit();
    replacement->Finish();
    if (error) Throw(error, m_strFileName);
    return;
  }
  if (sys::Close(fd) != 0) ThrowErrno(m_strFileName);
}

void CFile::Abort() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (replacement_) {
    const auto replacement = std::move(replacement_);
    replacement->content.Discard();
    replacement->Finish();
    return;
  }
  sys::Close(fd);
}
