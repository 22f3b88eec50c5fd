/*
 * Carries out a file replacement on POSIX systems by one of two routes, chosen in Start. Normally
 * each write goes straight to a private file, which the commit puts in place under the entry's
 * name. For a symbolic link or a file with several hard links, the content gathers in memory and
 * the commit writes it through the descriptor held on the old file. Append and PutInPlace use
 * state_ unchecked, so they may run only after Start has succeeded.
 */
#include "platform/fs/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "dtesk/last_error.h"
#include "platform/fs/attributes.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"
#include "platform/fs/private_content.h"
#include "platform/fs/sys.h"

namespace dtesk::platform {
namespace {

constexpr UINT kWriteExclusive = 0x0001 | 0x0010;

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = sys::Write(fd, data, size);
    if (n < 0) return errno;
    // A write that takes nothing would repeat this loop forever, so it counts as a full disk.
    if (n == 0) return ENOSPC;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

struct FileReplacement::State {
  detail::Resolved resolved;
  int lockFd = -1;  // the old file, held exclusively
  struct stat old {};
  bool existed = false;
  bool inPlace = false;  // several hard links or a symbolic link: rewrite the file itself
  detail::PrivateContent content;
  std::string pending;  // content of an in-place rewrite, written at Commit

  // The private file goes first, while the old file is still held; after a successful commit by
  // rename, Discard finds nothing left to remove.
  ~State() {
    content.Discard();
    if (lockFd >= 0) sys::Close(lockFd);
  }

  DWORD CreateTemporary() {
    const int error = content.Create(resolved.Parent(), resolved.posix, resolved.diskName,
                                     existed ? lockFd : -1, existed ? &old : nullptr);
    return error ? detail::WindowsErrorFromErrno(error) : ERROR_SUCCESS;
  }

  // The flush protects the old content from a crash between rename and write-back; a new or empty
  // file has none to lose.
  DWORD CommitByRename() {
    using Placement = detail::PrivateContent::Placement;
    const int error = content.Commit(existed ? Placement::replace : Placement::newEntry,
                                     existed && old.st_size > 0);
    if (error == EEXIST && !existed) return ERROR_FILE_EXISTS;
    return error ? detail::WindowsErrorFromErrno(error) : ERROR_SUCCESS;
  }

  DWORD CommitInPlace() {
    // Truncating does not move the file offset: without the seek, writing from offset 100 would
    // put 100 zero bytes before the content.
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

// Constructor and destructor are defaulted here, where State is complete, because unique_ptr needs
// the whole type to delete it.
FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() = default;

DWORD FileReplacement::Start(LPCTSTR path) {
  auto state = std::make_unique<State>();
  DWORD result = path ? detail::Resolve(path, state->resolved) : ERROR_INVALID_PARAMETER;
  if (result == ERROR_DIRECTORY) result = ERROR_PATH_NOT_FOUND;
  if (!result && state->resolved.exists) {
    detail::OpenedFile opened;
    result = detail::OpenFile(path, kWriteExclusive, opened);
    if (!result) {
      // From here the state owns the descriptor, so a refusal further down closes it when the
      // local state is destroyed.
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
      if (!result &&
          sys::StatAt(AT_FDCWD, state->resolved.posix.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0) {
        // The entry is examined without following it, so a link shows as a link; a regular file
        // with a link count of 1 takes the rename route, one with 2 is rewritten in place.
        state->inPlace = S_ISLNK(link.st_mode) || opened.st.st_nlink > 1;
      }
    }
  } else if (!result && state->resolved.diskName.empty()) {
    result = ERROR_INVALID_NAME;
  }
  if (!result && !state->inPlace) result = state->CreateTemporary();
  // Set only when every step has succeeded; otherwise state_ stays null after Begin, and Write and
  // Commit answer ERROR_INVALID_HANDLE.
  if (!result) state_ = std::move(state);
  return result;
}

DWORD FileReplacement::Append(const char* data, UINT count) {
  if (state_->inPlace) {
    // The old file is not touched before PutInPlace, so abandoning until then only frees this
    // buffer and closes the descriptor.
    state_->pending.append(data, count);
    return ERROR_SUCCESS;
  }
  const int error = WriteAll(state_->content.Descriptor(), data, count);
  return error ? detail::WindowsErrorFromErrno(error) : ERROR_SUCCESS;
}

DWORD FileReplacement::PutInPlace() {
  return state_->inPlace ? state_->CommitInPlace() : state_->CommitByRename();
}

void FileReplacement::Abandon() { state_.reset(); }

}  // namespace dtesk::platform
