/*
 * Swaps the calling thread's signal mask for a full one and keeps the old mask in previous_;
 * destruction must run on that same thread.
 */
#include "platform/fs/thread_signals.h"

#include <pthread.h>
#include <signal.h>

namespace dtesk::platform {

SignalsBlocked::SignalsBlocked() {
  static_assert(sizeof(sigset_t) <= sizeof previous_ && alignof(sigset_t) <= 8);
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, reinterpret_cast<sigset_t*>(previous_));
}

SignalsBlocked::~SignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(previous_), nullptr);
}

}  // namespace dtesk::platform
