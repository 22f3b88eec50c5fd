#pragma once

// Memory exhaustion. In this implementation running out of memory is std::bad_alloc (from new,
// std::string, std::vector); the handlers expect MFC's CMemoryException*. An operation runs its body
// through WithMemoryException so that its `catch (CMemoryException* e)` sees every exhaustion:
//
//   try {
//     return dtesk::platform::WithMemoryException([&] { ... return TRUE; });
//   } catch (CMemoryException* e) { SetMfcMemException(e, 5); e->Delete(); return FALSE; }
//   catch (CFileException* e) { ...; e->Delete(); return FALSE; }
//
// The exception thrown is the shared one of AfxThrowMemoryException (nothing to allocate).

#include <new>
#include <utility>

#include "platform/core/exceptions.h"

namespace dtesk::platform {

// Calls body() and returns its result; std::bad_alloc from it becomes a thrown CMemoryException*.
// Every other exception passes through unchanged.
template <class Body>
decltype(auto) WithMemoryException(Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

}  // namespace dtesk::platform
