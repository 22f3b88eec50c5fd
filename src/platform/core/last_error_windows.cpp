#include "dtesk/last_error.h"

#include "platform/core/native_error.h"

// The thread's last error is Windows' own, so a Win32 call the layer makes and SetLastError here
// set one value, and GetLastError reads whichever came last.
DWORD GetLastError() { return static_cast<DWORD>(dtesk::platform::detail::NativeLastError()); }

void SetLastError(DWORD error) { dtesk::platform::detail::SetNativeLastError(error); }
