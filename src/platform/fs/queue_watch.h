#pragma once

// A look at the directory cache's change queue (an inotify descriptor) that makes no system call
// while nothing is queued. A thread that keeps finding the queue empty arms, in an io_uring of its
// own, a poll of the queue whose completions run only when that thread asks for them: the first
// event queued afterwards raises a flag in memory the thread shares with the kernel, set before the
// call that made the change returns. Until the flag rises, the queue still holds nothing new; once
// it has, the thread asks the queue again as before. Where io_uring is missing or refused, every
// look asks the queue.

#include <cstdint>

namespace dtesk::platform::detail {

// Whether nothing was queued on `queue` (the descriptor and which opening of it, as the cache names
// them) since this thread last found it empty by a look that PrepareQueueLook prepared.
bool QueueQuietHere(std::uint64_t queue);

// Called before this thread asks how much the queue holds. True when an empty answer makes the
// queue quiet here (QueueLooked): this thread has found it empty often enough, its poll is armed on
// `queue`, and every completion so far is taken in (which may take a system call after an event).
bool PrepareQueueLook(std::uint64_t queue);

// What the look found: `empty` after a look that `prepared` makes the queue quiet here.
void QueueLooked(bool prepared, bool empty);

// Arms this thread's poll on `queue`, open as `fd`, once the thread has found the queue empty often
// enough (setting up its ring the first time). The caller keeps `fd` from being closed meanwhile
// (the directory cache calls it with the cache held): the poll holds the file it was armed on
// until it is armed on another or the thread ends.
void WatchQueue(int fd, std::uint64_t queue);

}  // namespace dtesk::platform::detail
