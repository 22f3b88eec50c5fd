#include "platform/fs/queue_watch.h"

#include <linux/io_uring.h>
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

#include "platform/fs/sys.h"

namespace dtesk::platform::detail {
namespace {

// Empty looks in a row before a thread arms its poll, and before it takes in the poll's completions
// after an event. Each time the poll, taken in, went off again before it had answered
// kWorthwhileLooks looks, the thread waits for twice as many (up to kMostCalmLooks): one whose
// lookups keep meeting changes (a copy, file after file) goes on asking the queue rather than
// paying for a call that saves none.
constexpr int kCalmLooks = 3;
constexpr int kMostCalmLooks = 4096;
constexpr int kWorthwhileLooks = 16;
// A thread's first ring costs the kernel about as much as several hundred looks at the queue (it
// sets up the thread's io_uring context too): a thread sets one up only after this many empty
// looks in a row, so that a short walk's threads never do.
constexpr int kLooksBeforeRing = 1024;
constexpr unsigned kSubmissions = 2;  // a poll's removal and its successor's arming
constexpr unsigned kCompletions = 16;
// The kernel has work for the poll that the thread has not asked to run (an event since the thread
// last took the completions in), or completions it could not place in the ring.
constexpr unsigned kBusy = IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW;

// Counts forks: a child's copy of a thread's ring is the parent's ring, which the child leaves to
// the parent.
std::atomic<unsigned> g_forks{0};
// io_uring was refused once (missing, forbidden, or too old for these flags): no thread tries
// again.
std::atomic<bool> g_unavailable{false};

void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }

unsigned Load(unsigned* word) {
  return std::atomic_ref<unsigned>(*word).load(std::memory_order_acquire);
}

void Store(unsigned* word, unsigned value) {
  std::atomic_ref<unsigned>(*word).store(value, std::memory_order_release);
}

// One thread's ring and its multishot poll of the queue. Its completions are deferred: the kernel
// runs the poll's work only inside this thread's io_uring_enter, so between two of them the
// flag IORING_SQ_TASKRUN, raised by the first wake-up, tells whether anything was queued.
class Ring {
 public:
  Ring() = default;
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  ~Ring() { Leave(); }

  bool Quiet(std::uint64_t queue) {
    if (!quiet_ || queue != armed_ || forks_ != g_forks.load(std::memory_order_relaxed))
      return false;
    if ((Load(sqFlags_) & kBusy) || Load(cqTail_) != *cqHead_) return false;
    ++answered_;
    return true;
  }

  bool Prepare(std::uint64_t queue) {
    quiet_ = false;
    if (calm_ < calmNeeded_ || !Watching(queue)) return false;
    // The poll's work for the events seen so far runs now: it completes (the queue held
    // something) or waits again, and the flag is down until the next event.
    if (Load(sqFlags_) & kBusy) {
      calmNeeded_ =
          answered_ < kWorthwhileLooks ? std::min(calmNeeded_ * 2, kMostCalmLooks) : kCalmLooks;
      answered_ = 0;
      if (sys::IoUringEnter(ring_, 0, 0, IORING_ENTER_GETEVENTS) < 0) return Fail();
    }
    TakeCompletions();
    return polling_;
  }

  void Watch(int fd, std::uint64_t queue) {
    if (calm_ < calmNeeded_ || Watching(queue)) return;
    if (ring_ >= 0 && forks_ != g_forks.load(std::memory_order_relaxed)) Leave();
    if (ring_ < 0 && (calm_ < kLooksBeforeRing || !Open())) return;
    if (!Arm(fd, queue)) Fail();
  }

  void Looked(bool prepared, bool empty) {
    calm_ = empty ? std::min(calm_ + 1, kMostCalmLooks) : 0;
    quiet_ = prepared && empty;
  }

 private:
  bool Open() {
    if (g_unavailable.load(std::memory_order_relaxed)) return false;
    static const bool forksCounted = pthread_atfork(nullptr, nullptr, CountFork) == 0;
    io_uring_params params{};
    params.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN |
                   IORING_SETUP_TASKRUN_FLAG | IORING_SETUP_CQSIZE;
    params.cq_entries = kCompletions;
    const int ring = forksCounted ? sys::IoUringSetup(kSubmissions, &params) : -1;
    if (ring < 0) {
      g_unavailable.store(true, std::memory_order_relaxed);
      return false;
    }
    ring_ = ring;
    forks_ = g_forks.load(std::memory_order_relaxed);
    if (!(params.features & IORING_FEAT_SINGLE_MMAP)) return Fail();
    ringsSize_ =
        std::max<std::size_t>(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                              params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    rings_ = sys::MapShared(ring, ringsSize_, IORING_OFF_SQ_RING);
    entriesSize_ = params.sq_entries * sizeof(io_uring_sqe);
    void* entries = sys::MapShared(ring, entriesSize_, IORING_OFF_SQES);
    entries_ = static_cast<io_uring_sqe*>(entries);
    if (!rings_ || !entries_) return Fail();
    sqFlags_ = At<unsigned>(params.sq_off.flags);
    sqTail_ = At<unsigned>(params.sq_off.tail);
    sqMask_ = *At<unsigned>(params.sq_off.ring_mask);
    sqArray_ = At<unsigned>(params.sq_off.array);
    cqHead_ = At<unsigned>(params.cq_off.head);
    cqTail_ = At<unsigned>(params.cq_off.tail);
    cqMask_ = *At<unsigned>(params.cq_off.ring_mask);
    completions_ = At<io_uring_cqe>(params.cq_off.cqes);
    return true;
  }

  // This thread's poll (not a forked parent's) is armed on `queue`.
  bool Watching(std::uint64_t queue) const {
    return polling_ && armed_ == queue && forks_ == g_forks.load(std::memory_order_relaxed);
  }

  template <typename T>
  T* At(unsigned offset) const {
    return reinterpret_cast<T*>(static_cast<char*>(rings_) + offset);
  }

  // Arms a multishot poll of `fd` for reading, removing the poll of an earlier queue first.
  bool Arm(int fd, std::uint64_t queue) {
    unsigned tail = *sqTail_;
    unsigned count = 0;
    const auto next = [&]() -> io_uring_sqe& {
      const unsigned index = tail++ & sqMask_;
      sqArray_[index] = index;
      ++count;
      io_uring_sqe& entry = entries_[index];
      std::memset(&entry, 0, sizeof entry);
      return entry;
    };
    if (polling_) {
      io_uring_sqe& removal = next();
      removal.opcode = IORING_OP_POLL_REMOVE;
      removal.addr = poll_;
    }
    io_uring_sqe& poll = next();
    poll.opcode = IORING_OP_POLL_ADD;
    poll.fd = fd;
    poll.poll32_events = POLLIN;
    poll.len = IORING_POLL_ADD_MULTI;
    poll.user_data = ++poll_;
    Store(sqTail_, tail);
    if (sys::IoUringEnter(ring_, count, 0, 0) != static_cast<int>(count)) return false;
    polling_ = true;
    armed_ = queue;
    return true;
  }

  // Takes in the completions posted so far; a last completion of the poll (one without
  // IORING_CQE_F_MORE) means it has to be armed again.
  void TakeCompletions() {
    unsigned head = *cqHead_;
    const unsigned tail = Load(cqTail_);
    for (; head != tail; ++head) {
      const io_uring_cqe& completion = completions_[head & cqMask_];
      if (completion.user_data == poll_ && !(completion.flags & IORING_CQE_F_MORE))
        polling_ = false;
    }
    Store(cqHead_, head);
  }

  bool Fail() {
    Leave();
    g_unavailable.store(true, std::memory_order_relaxed);
    return false;
  }

  // Closing the ring ends its poll.
  void Leave() {
    if (entries_) sys::Unmap(entries_, entriesSize_);
    if (rings_) sys::Unmap(rings_, ringsSize_);
    if (ring_ >= 0) sys::Close(ring_);
    ring_ = -1;
    rings_ = nullptr;
    entries_ = nullptr;
    polling_ = quiet_ = false;
  }

  int ring_ = -1;
  unsigned forks_ = 0;  // g_forks when the ring was made
  void* rings_ = nullptr;
  std::size_t ringsSize_ = 0;
  io_uring_sqe* entries_ = nullptr;
  std::size_t entriesSize_ = 0;
  unsigned* sqFlags_ = nullptr;
  unsigned* sqTail_ = nullptr;
  unsigned sqMask_ = 0;
  unsigned* sqArray_ = nullptr;
  unsigned* cqHead_ = nullptr;
  unsigned* cqTail_ = nullptr;
  unsigned cqMask_ = 0;
  io_uring_cqe* completions_ = nullptr;
  std::uint64_t poll_ = 0;   // user_data of the latest poll armed
  bool polling_ = false;     // that poll is armed
  std::uint64_t armed_ = 0;  // the queue it watches
  bool quiet_ = false;       // the last look, prepared, found the queue empty
  int calm_ = 0;             // empty looks in a row, up to kMostCalmLooks
  int calmNeeded_ = kCalmLooks;
  int answered_ = 0;  // looks answered without a call since the poll was last taken in
};

thread_local Ring t_ring;

}  // namespace

bool QueueQuietHere(std::uint64_t queue) { return t_ring.Quiet(queue); }

bool PrepareQueueLook(std::uint64_t queue) { return t_ring.Prepare(queue); }

void QueueLooked(bool prepared, bool empty) { t_ring.Looked(prepared, empty); }

void WatchQueue(int fd, std::uint64_t queue) { t_ring.Watch(fd, queue); }

}  // namespace dtesk::platform::detail
