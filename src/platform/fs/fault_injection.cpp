/*
 * Counts calls of the file layer's seam and decides which of them fails or ends the process. A
 * ScopedFault claims a slot in a shared table and a ScopedCrash sets one process-wide crash point;
 * both raise g_faultScopes, the gate Faulted checks before it calls TakeFault. One mutex guards
 * the slots and crash counters, while refusing unnamed files needs just an atomic counter.
 */
#include "platform/fs/fault_injection.h"

#include <cerrno>
#include <mutex>

#include "platform/fs/fault_seam.h"

namespace dtesk::platform {
namespace detail {

std::atomic<int> g_faultScopes{0};
std::atomic<int> g_unnamedFileRefusals{0};

namespace {

struct FaultSlot {
  bool used = false;
  FaultKind kind = FaultKind::open;
  int nth = 0;
  int error = 0;
  int calls = 0;
  bool fired = false;
};

constexpr int kSlots = 16;
std::mutex g_faultMutex;
FaultSlot g_slots[kSlots];
int g_crashAt = 0;  // the call of the seam that raises SIGKILL, 0 when no ScopedCrash lives
int g_crashCalls = 0;

}  // namespace

bool TakeFault(FaultKind kind) {
  std::lock_guard lock(g_faultMutex);
  // Runs before the slots are searched, so a crash wins over a fault due on the same call.
  if (g_crashAt != 0 && ++g_crashCalls == g_crashAt) StopAsKilled();
  bool fail = false;
  int error = 0;
  for (FaultSlot& slot : g_slots) {
    if (!slot.used || slot.kind != kind) continue;
    // The increment comes first, so a slot counts the call even when an earlier slot already fails
    // it. With nth 2, the second call can fire and the third, counting 3, cannot.
    if (++slot.calls == slot.nth && !fail) {
      slot.fired = true;
      fail = true;
      error = slot.error;
    }
  }
  if (fail) errno = error;
  return fail;
}

}  // namespace detail

ScopedFault::ScopedFault(FaultKind kind, int nth, int error) : slot_(-1) {
  std::lock_guard lock(detail::g_faultMutex);
  for (int i = 0; i < detail::kSlots; ++i) {
    if (!detail::g_slots[i].used) {
      // Overwrites the whole slot, so a reused one starts again at zero calls and not fired.
      detail::g_slots[i] = {true, kind, nth, error, 0, false};
      slot_ = i;
      break;
    }
  }
  // With all 16 slots taken slot_ stays -1: the gate is not raised, and the destructor must not
  // lower it.
  if (slot_ >= 0) detail::g_faultScopes.fetch_add(1, std::memory_order_relaxed);
}

ScopedFault::~ScopedFault() {
  if (slot_ < 0) return;
  std::lock_guard lock(detail::g_faultMutex);
  detail::g_slots[slot_].used = false;
  detail::g_faultScopes.fetch_sub(1, std::memory_order_relaxed);
}

int ScopedFault::Calls() const {
  std::lock_guard lock(detail::g_faultMutex);
  return slot_ < 0 ? 0 : detail::g_slots[slot_].calls;
}

bool ScopedFault::Fired() const {
  std::lock_guard lock(detail::g_faultMutex);
  return slot_ >= 0 && detail::g_slots[slot_].fired;
}

ScopedCrash::ScopedCrash(int nth) {
  std::lock_guard lock(detail::g_faultMutex);
  detail::g_crashAt = nth;
  detail::g_crashCalls = 0;
  detail::g_faultScopes.fetch_add(1, std::memory_order_relaxed);
}

ScopedCrash::~ScopedCrash() {
  std::lock_guard lock(detail::g_faultMutex);
  detail::g_crashAt = 0;
  detail::g_faultScopes.fetch_sub(1, std::memory_order_relaxed);
}

int ScopedCrash::Calls() const {
  std::lock_guard lock(detail::g_faultMutex);
  return detail::g_crashCalls;
}

ScopedNoUnnamedFiles::ScopedNoUnnamedFiles() {
  detail::g_unnamedFileRefusals.fetch_add(1, std::memory_order_relaxed);
}

ScopedNoUnnamedFiles::~ScopedNoUnnamedFiles() {
  detail::g_unnamedFileRefusals.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace dtesk::platform
