#pragma once

// SavedCurrentDirectory keeps a handle on the process's current directory and puts the process back
// into exactly that directory when it is destroyed (or on Restore), whatever happened meanwhile:
// the directory may be longer than 260 bytes, outside every mapped drive, renamed, or even removed.
// On Windows the handle finds a renamed directory again, but a removed one cannot be entered:
// Restore then fails.
//
// If the handle cannot be taken (too many open files) the object reports error 4 (also as the
// thread's last error) and the operation that wanted it must fail before it changes anything.

#include "dtesk/export.h"
#include "dtesk/types.h"

namespace dtesk::platform {

class DTESK_API SavedCurrentDirectory {
 public:
  SavedCurrentDirectory();
  ~SavedCurrentDirectory();  // restores, when holding a handle
  SavedCurrentDirectory(const SavedCurrentDirectory&) = delete;
  SavedCurrentDirectory& operator=(const SavedCurrentDirectory&) = delete;

  // True when the handle was taken.
  bool IsSaved() const { return fd_ >= 0; }
  // 0 when saved, else the Windows error (4 for too many open files).
  DWORD Error() const { return error_; }
  // Makes the saved directory current now; it stays saved. False (last error set) on failure.
  bool Restore();

 private:
  int fd_ = -1;
  DWORD error_ = 0;
};

}  // namespace dtesk::platform
