#include "platform/fs/saved_directory.h"

#include <string>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/win32.h"

// On Windows the saved directory is held open (sharing everything, so nothing is refused to
// others meanwhile) and found again through its handle, so a rename meanwhile does not lose it.
// A directory removed meanwhile cannot be entered again: Restore then fails.

namespace dtesk::platform {

SavedCurrentDirectory::SavedCurrentDirectory() {
  win32::Handle handle = win32::kInvalidHandle;
  error_ = win32::Open(L".", win32::kReadAttributes,
                       win32::kShareRead | win32::kShareWrite | win32::kShareDelete,
                       win32::kOpenExisting, win32::kBackupSemantics, handle);
  if (error_) {
    SetLastError(error_);
    return;
  }
  fd_ = win32::ToDescriptor(handle);
}

SavedCurrentDirectory::~SavedCurrentDirectory() {
  if (fd_ < 0) return;
  Restore();
  win32::CloseHandle(win32::FromDescriptor(fd_));
}

bool SavedCurrentDirectory::Restore() {
  if (fd_ < 0) return detail::FailWin32(error_ ? error_ : ERROR_INVALID_HANDLE);
  std::wstring path;
  DWORD error = win32::HandlePath(win32::FromDescriptor(fd_), path);
  if (!error) error = win32::ChangeDirectory(path);
  if (error) return detail::FailWin32(error);
  return true;
}

}  // namespace dtesk::platform
