#pragma once

// What a C run-time call of the layer answered: its result, errno and the last error; and the
// attribute word a search finds for an entry.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "dtesk/last_error.h"
#include "platform/fs/crt.h"

namespace {

struct Outcome {
  int result;
  int error;
  DWORD lastError;
};

inline Outcome Call(const std::function<int()>& call) {
  SetLastError(0);
  errno = 0;
  const int result = call();
  return {result, result == 0 ? 0 : errno, GetLastError()};
}

// _finddata_t::attrib of the entry at `path` (0 when the search finds nothing, which fails the
// test).
inline unsigned FoundAttributes(const std::string& path) {
  crt::_finddata_t data{};
  const std::intptr_t handle = crt::_findfirst(path.c_str(), &data);
  EXPECT_NE(handle, -1) << path;
  if (handle == -1) return 0;
  crt::_findclose(handle);
  return data.attrib;
}

}  // namespace
