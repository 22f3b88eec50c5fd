/*
 * Answers for the standard streams through POSIX calls and reports that drive letters are mapped.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "system.h"

namespace dtesk::cli {

void PrepareStandardStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

std::optional<std::uint64_t> StandardInputFileSize() {
  struct stat status {};
  // A failed fstat gives no size either, just like a pipe or a terminal.
  if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

long ReadStandardInput(void* buffer, std::size_t size) {
  return ::read(STDIN_FILENO, buffer, size);
}

bool DrivesAreMapped() { return true; }

}  // namespace dtesk::cli
