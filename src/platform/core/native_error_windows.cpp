/*
 * Forwards to the Win32 last-error functions; the leading :: selects the global ones.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "platform/core/native_error.h"

namespace dtesk::platform::detail {

unsigned long NativeLastError() { return ::GetLastError(); }

void SetNativeLastError(unsigned long error) { ::SetLastError(error); }

}  // namespace dtesk::platform::detail
