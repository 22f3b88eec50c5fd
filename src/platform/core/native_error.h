#pragma once

// The Windows thread's own last-error value, for the files that cannot include windows.h: the
// platform's types (dtesk/types.h) and windows.h do not agree, so GetLastError and SetLastError of
// dtesk/last_error.h reach kernel32's through these. Windows only.

namespace dtesk::platform::detail {

unsigned long NativeLastError();
void SetNativeLastError(unsigned long error);

}  // namespace dtesk::platform::detail
