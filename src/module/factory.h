#pragma once

// The shape that every factory export shares:
//
//     extern "C" DTESK_API int GetDTeskZAQRFileHandlerObject(VEZTeskZAQRFileHandler** handler) {
//       return dtesk::module::MakeHandler(handler);
//     }
//
// A new, default-constructed handler is stored into the caller's variable (always written; the
// argument must not be null) and the result is 1, or 0 when no object was obtained. The caller
// owns the handler and deletes it through any of its base pointers. An allocation failure
// (std::bad_alloc) is not caught here: it reaches the caller.

#include <memory>
#include <new>

class VEZTeskRawFileHandler;

namespace dtesk::module {

template <class Handler>
int MakeHandler(Handler** handler) {
  *handler = new Handler();
  return *handler != nullptr ? 1 : 0;
}

// A new handler made the factories' way, owned through the engine's base; std::bad_alloc when no
// object was obtained.
template <class Handler>
std::unique_ptr<VEZTeskRawFileHandler> MakeOwnedHandler() {
  Handler* handler = nullptr;
  if (!MakeHandler(&handler) || handler == nullptr) throw std::bad_alloc();
  return std::unique_ptr<VEZTeskRawFileHandler>(handler);
}

}  // namespace dtesk::module
