#pragma once

// A scope in which the calling thread takes no asynchronous signals, so that a thread started
// inside it starts with them blocked too and leaves them to the threads the program started
// itself (a host's interrupt handler then never runs on a library's helper thread). On Windows
// there is nothing to block: a console interrupt runs on a thread of its own.

#include <cstddef>

#include "dtesk/export.h"

namespace dtesk::platform {

class DTESK_API SignalsBlocked {
 public:
  SignalsBlocked();   // blocks every signal on the calling thread
  ~SignalsBlocked();  // puts back the mask it found
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  // The mask found, as the system keeps it (glibc's sigset_t is 128 bytes).
  alignas(8) unsigned char previous_[128];
};

}  // namespace dtesk::platform
