/*
 * Refuses arguments that would lead a command astray, by throwing a UsageError that names the
 * argument and the remedy. The checks share no state and return quietly when all is well. Path
 * checks take the converted path for testing and the original text for the message.
 */
#include "guards.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "dtesk/drive_map.h"
#include "dtesk/file.h"
#include "dtesk/path_helpers.h"
#include "formats.h"
#include "options.h"
#include "system.h"
#include "usage_error.h"

namespace dtesk::cli {

namespace {

constexpr int kAccessBits = 0x0003;
constexpr int kShareBits = 0x0070;

std::string Quoted(std::string_view argument) { return "'" + std::string(argument) + "'"; }

}  // namespace

void RequireMappedDrive(const CString& windowsPath, std::string_view argument) {
  const char* text = windowsPath;
  // The length is tested before text[1] is read. Paths without a drive letter pass, as do all
  // paths where the system has drives of its own.
  if (!DrivesAreMapped() || windowsPath.GetLength() < 2 || text[1] != ':') return;
  if (dtesk::platform::MappedDrive(text[0])) return;
  const std::string drive(1, text[0]);
  throw UsageError(Quoted(argument) + " lies on drive " + drive +
                   ":, which is not mapped to a directory: map it with --drive " + drive +
                   ":=DIR (only C: is mapped by default, to /)");
}

void RequireProjectSeparator(const Format& format, const CString& project,
                             std::string_view argument) {
  if (format.projectPathPrefix || dtesk::host::EndsWithBackslash(project)) return;
  throw UsageError("the project path " + Quoted(argument) +
                   " does not end with a separator, and file names are joined to it as they are: "
                   "add '/' (or '\\') at its end");
}

void RequireReadMode(short mode) {
  // Going through unsigned short keeps a negative mode from spreading its sign bit, so the value
  // always prints as four hex digits and fits the buffer below.
  const int bits = static_cast<unsigned short>(mode);
  const int allowed = kShareBits | CFile::modeNoInherit;
  // Whatever remains outside the allowed bits is refused: 0x1040 leaves 0x1000 and fails, while
  // 0x0040 leaves 0 and passes.
  if ((bits & ~allowed) == 0) return;
  char hex[8];
  std::snprintf(hex, sizeof hex, "0x%04X", static_cast<unsigned>(bits));
  throw UsageError(
      std::string("--mode ") + hex +
      " could write, create or truncate the file: cat opens for reading only (access bits 0, no "
      "modeCreate or modeNoTruncate; share bits 0x10 to 0x40 and modeNoInherit 0x80 may be given)");
}

std::vector<std::uint8_t> ReadStandardInputUpTo(std::size_t limit) {
  const std::string tooLong = "standard input is longer than the " + std::to_string(limit) +
                              " bytes a file can hold: nothing was written";
  // An input of known size is refused before any of it is read; without a size, as for a pipe, the
  // loop below enforces the limit.
  if (const std::optional<std::uint64_t> size = StandardInputFileSize(); size && *size > limit) {
    throw UsageError(tooLong);
  }
  std::vector<std::uint8_t> data;
  std::uint8_t block[64 * 1024];
  for (;;) {
    const long got = ReadStandardInput(block, sizeof block);
    // A read interrupted by a signal is no failure, so it is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0)
      throw UsageError(std::string("cannot read standard input: ") + std::strerror(errno));
    if (got == 0) return data;
    // data.size() never exceeds limit, so the subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, a block of 2 fits and one of 3 is refused.
    if (static_cast<std::size_t>(got) > limit - data.size()) throw UsageError(tooLong);
    data.insert(data.end(), block, block + got);
  }
}

void RequireTargetParent(const CString& target, std::string_view argument) {
  CString directory = target;
  while (directory.GetLength() > 3 && dtesk::host::EndsWithBackslash(directory)) {
    directory = directory.Left(directory.GetLength() - 1);
  }
  if (dtesk::host::PathExists(directory)) return;
  const char* text = directory;
  const char* separator = dtesk::host::FindLastSeparator(text);
  if (separator == nullptr) return;
  CString parent = directory.Left(static_cast<int>(separator - text) + 1);
  if (dtesk::host::PathExists(parent)) return;
  throw UsageError(
      "the parent directory of " + Quoted(argument) + " (" + ToUtf8(parent) +
      ") does not exist: create it first (cp makes the target directory itself, not its parents)");
}

}  // namespace dtesk::cli
