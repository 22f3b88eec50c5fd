/*
 * Maps a POSIX errno to the one Windows error code the file layer reports for it, with several
 * errno values sharing a code.
 */
#include "platform/fs/errors.h"

#include <cerrno>

#include "dtesk/last_error.h"

namespace dtesk::platform::detail {

DWORD WindowsErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EROFS:
      return ERROR_WRITE_PROTECT;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY:
    // On Linux this equals EAGAIN, so a separate EAGAIN case would be a duplicate label.
    case EWOULDBLOCK:
      return ERROR_SHARING_VIOLATION;
    case EXDEV:
      return ERROR_NOT_SAME_DEVICE;
    case ELOOP:
      return ERROR_CANT_RESOLVE_FILENAME;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    // EIO lands here as well; CrtErrnoFromWindowsError does not list the resulting 1117 and gives
    // EINVAL, so errno does not survive the round trip.
    default:
      return ERROR_IO_DEVICE;
  }
}

}  // namespace dtesk::platform::detail
