#include "platform/fs/saved_directory.h"

#include <fcntl.h>

#include <cerrno>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/sys.h"

namespace dtesk::platform {

SavedCurrentDirectory::SavedCurrentDirectory() {
  m_fd = sys::OpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
  if (m_fd < 0) {
    m_error = detail::WindowsErrorFromErrno(errno);
    SetLastError(m_error);
  }
}

SavedCurrentDirectory::~SavedCurrentDirectory() {
  if (m_fd < 0) return;
  Restore();
  sys::Close(m_fd);
}

bool SavedCurrentDirectory::Restore() {
  if (m_fd < 0) return detail::FailWin32(m_error ? m_error : ERROR_INVALID_HANDLE);
  // fchdir works on a directory that was removed meanwhile: the process is back in it all the same.
  if (sys::Fchdir(m_fd) != 0) return detail::FailWin32(detail::WindowsErrorFromErrno(errno));
  return true;
}

}  // namespace dtesk::platform
