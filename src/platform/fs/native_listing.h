#pragma once

// Directories read in the system's own paths, for walks that read whole trees (the inventory):
// POSIX paths on Linux, full Windows paths on Windows (where the "POSIX path" functions of
// dtesk/drive_map.h give and take the native path). Standard types only, so that the Windows
// implementation can include windows.h beside it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/export.h"

namespace dtesk::platform {

// One entry of a native listing.
struct NativeEntry {
  // As the system spells it: the bytes on disk on Linux; on Windows the name in the code page,
  // with '?' for each character it cannot express (as Windows' ANSI listings show it).
  std::string name;
  bool isDirectory = false;  // a directory, or a link that leads to one
  bool isLink = false;       // a symbolic link (on Windows a junction too)
};

// Appends every entry of the directory at the native path `directory` (without "." and "..") to
// `entries`, in the order the system lists them. True when the directory was read to its end;
// false when it could not be read, or not to its end (`entries` then holds what was read).
// `throughLink`: the path goes through a symbolic link.
//
// On Linux the entries come from the listing that name resolution keeps of the directory (taken
// now when there is none, without holding up other threads' lookups), so that a walk that lists a
// directory and then resolves paths in it reads it once; where that listing cannot be had, the
// directory is read here with its own descriptor. The disk is asked about an entry only where the
// listing does not tell its type, and about a link, to tell whether it leads to a directory. On
// Windows one search (FindFirstFileExW, basic information, large fetch) gives names and types.
DTESK_API bool ListNativeDirectory(const std::string& directory, bool throughLink,
                                   std::vector<NativeEntry>& entries);

// The native path of the entry `name` of the directory at the native path `directory`.
DTESK_API std::string JoinNativePath(std::string_view directory, std::string_view name);

// True when the process may make the directory at the native path `directory` its current
// directory.
DTESK_API bool CanEnterNativeDirectory(const std::string& directory);

// The number of processors this process may run on (at least 1).
DTESK_API unsigned UsableProcessors();

// Lets go of what name resolution keeps of the directories a walk read (each read again at its
// next use), at the end of a walk: on Linux their listings and the change queue that kept them in
// step, closed without waiting for the kernel to let go of its watches. Nothing on Windows.
DTESK_API void LetGoOfWalkListings();

// Readies the calling thread's heap for about `bytes` of allocations before a walk begins on it.
// On Linux the C library gives each new thread a heap of its own and makes it a page larger at a
// time, each time with a system call that holds up every other thread's page faults; grown once
// here, it keeps the room when the memory is given back, and the walk makes no such calls until
// it needs more. Nothing on Windows, whose heap serves all threads.
DTESK_API void ReadyThreadHeap(std::size_t bytes);

}  // namespace dtesk::platform
