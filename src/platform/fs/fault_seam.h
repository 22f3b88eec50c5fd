#pragma once

// The file layer's side of fault injection (see fault_injection.h): what each call of the system
// seam asks before it is made.

#include <atomic>

#include "platform/fs/fault_injection.h"

namespace dtesk::platform::detail {

// Number of live ScopedFault objects; the seam looks further only when it is not zero.
extern std::atomic<int> g_faultScopes;
// Counts a call of `kind` and answers whether it must fail (errno then set).
bool TakeFault(FaultKind kind);

inline bool Faulted(FaultKind kind) {
  return g_faultScopes.load(std::memory_order_relaxed) != 0 && TakeFault(kind);
}

// Number of live ScopedNoUnnamedFiles objects: while not zero, opens of unnamed files fail.
extern std::atomic<int> g_unnamedFileRefusals;

// Ends the process at once, as a kill would: nothing of the layer runs after (ScopedCrash).
[[noreturn]] void StopAsKilled();

}  // namespace dtesk::platform::detail
