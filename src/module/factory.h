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

namespace dtesk::module {

template <class Handler>
int MakeHandler(Handler** handler) {
  *handler = new Handler();
  return *handler != nullptr ? 1 : 0;
}

}  // namespace dtesk::module
