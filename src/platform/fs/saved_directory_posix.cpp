#include "platform/fs/saved_directory.h"

#include <fcntl.h>

#include <cerrno>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/sys.h"

namespace dtesk::platform {

SavedCurrentDirectory::SavedCurrentDirectory() {
  fd_ = sys::OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
  if (fd_ < 0) {
    error_ = detail::WindowsErrorFromErrno(errno);
    SetLastError(error_);
  }
}

SavedCurrentDirectory::~SavedCurrentDirectory() {
  if (fd_ < 0) return;
  Restore();
  sys::Close(fd_);
}

bool SavedCurrentDirectory::Restore() {
  if (fd_ < 0) return detail::FailWin32(error_ ? error_ : ERROR_INVALID_HANDLE);
  // fchdir works on a directory that was removed meanwhile: the process is back in it all the same.
  if (sys::Fchdir(fd_) != 0) return detail::FailWin32(detail::WindowsErrorFromErrno(errno));
  return true;
}

}  // namespace dtesk::platform
