#include "platform/fs/tree_walk.h"

#include <utility>

// What a directory handle does the same way on every system.

namespace dtesk::platform {

DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), posixPath_(std::move(other.posixPath_)) {}

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
  // What this handle held goes with `taken`, which closes it.
  DirectoryHandle taken(std::move(other));
  std::swap(fd_, taken.fd_);
  posixPath_.swap(taken.posixPath_);
  return *this;
}

}  // namespace dtesk::platform
