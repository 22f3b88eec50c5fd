#pragma once

// What a C run-time call of the layer answered: its result, errno and the last error.

#include <cerrno>
#include <functional>

#include "dtesk/last_error.h"

namespace {

struct Outcome {
  int result;
  int error;
  DWORD lastError;
};

Outcome Call(const std::function<int()>& call) {
  SetLastError(0);
  errno = 0;
  const int result = call();
  return {result, result == 0 ? 0 : errno, GetLastError()};
}

}  // namespace
