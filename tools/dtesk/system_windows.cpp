/*
 * Answers for the standard streams through the C runtime's descriptor calls and reports that drive
 * letters are not mapped.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "system.h"

namespace dtesk::cli {

void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

std::optional<std::uint64_t> StandardInputFileSize() {
  struct _stat64 status {};
  if (_fstat64(_fileno(stdin), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG)
    return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

long ReadStandardInput(void* buffer, std::size_t size) {
  // _read returns an int, so a larger request is cut to INT_MAX bytes; the caller gets fewer than
  // it asked for.
  const auto most =
      static_cast<unsigned>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
  return _read(_fileno(stdin), buffer, most);
}

bool DrivesAreMapped() { return false; }

}  // namespace dtesk::cli
