#pragma once

// What the command line needs of the system it runs on, one file per system (system_posix.cpp,
// system_windows.cpp): the standard streams and whether drive letters are mapped.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace dtesk::cli {

// Puts standard input and output in binary mode where the system gives them a text mode
// (Windows), so that `cat` and `put` carry bytes unchanged and every line ends in '\n' alone, as
// on Linux. Called once, before anything is read or written.
void PrepareStandardStreams();

bool StandardErrorIsTerminal();

// The size of standard input when it is a regular file; nothing for a pipe, a terminal or a
// device, whose length cannot be known before it is read.
std::optional<std::uint64_t> StandardInputFileSize();

// Reads up to `size` bytes of standard input: the number read, 0 at its end, -1 with errno set
// on a failure (EINTR included: the caller reads again).
long ReadStandardInput(void* buffer, std::size_t size);

// True where drive letters are mapped to directories by --drive (Linux, C: to / by default);
// false where the system has drives of its own (Windows), which the paths name as they are.
bool DrivesAreMapped();

}  // namespace dtesk::cli
