#pragma once

// The private file that holds a file's new content until it is put in place whole, for the writes
// that must leave either the old content or the whole new one (a create-and-write open that shares
// nothing, FileReplacement).
//
// The private file lies in the directory of the entry it is for, so that one rename or link puts
// it in place. A new entry's content goes to an unnamed file (O_TMPFILE) where the file system
// makes one, linked in under the entry's name when complete; on ext4 that costs about what a plain
// create does (42-46 us per file against 33-42 us), where a named private file and its rename cost
// 59-66 us. Every other private file is created exclusively (mode 0600 until it takes the old
// file's) under a private name that the directory cache, searches and tree walks never show. A
// crash before the commit leaves the entry as it was (and at most a private file nobody lists);
// after it, the whole new content. No empty entry is made ahead of a new file's content: removing
// or replacing it frees an inode per file, after which ext4's next creates cost about 0.9 ms each
// instead of 0.04 ms.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace dtesk::platform::detail {

// A private file's name: the prefix and 64 random bits in lower-case hex.
inline constexpr std::string_view kPrivatePrefix = ".~dtesk-";
inline constexpr std::size_t kPrivateDigits = 16;

// True for the names of private files: ".~dtesk-" and 16 lower-case hex digits, exactly as
// PrivateContent makes them (a user's own ".~dtesk-notes" stays listed).
bool IsPrivateName(std::string_view diskName);
// A fresh private name, random (another process may make one in the same directory at once).
std::string NewPrivateName();

class PrivateContent {
 public:
  PrivateContent() = default;
  ~PrivateContent();  // discards what was not committed
  PrivateContent(const PrivateContent&) = delete;
  PrivateContent& operator=(const PrivateContent&) = delete;

  // Makes the private file for the entry at `posix` (in the directory `parent`, named `diskName`).
  // `entryFd` is the entry it replaces, open, and `entry` its status, or -1 and nullptr where no
  // entry exists: the private file takes the entry's owner, group, mode and extended attributes
  // (its DOS attributes with archive set); a file for a new entry gets the mode a create gives and
  // is unnamed (O_TMPFILE) where the file system allows, else named as every private file is.
  // 0 or an errno.
  int Create(const std::string& parent, const std::string& posix, const std::string& diskName,
             int entryFd, const struct stat* entry);

  // The private file's descriptor (read-write), -1 before Create and after Commit or Discard.
  int Descriptor() const { return fd_; }

  // Where the content goes at the commit.
  enum class Placement {
    replace,   // over the existing entry, in one rename
    newEntry,  // where no entry exists: renamed without replacing anything
  };

  // Puts the content in place and closes the private file; with `flush` (the entry held data a
  // crash must not lose), the content is flushed to the disk first and the directory after. A new
  // entry fails with EEXIST when one appeared meanwhile. 0 or an errno; on failure nothing is in
  // place and the private file is gone.
  int Commit(Placement placement, bool flush);

  // Closes and removes the private file; nothing when committed or never created.
  void Discard();

 private:
  // Commit of an unnamed file (made for a new entry): linked in under the entry's name.
  int CommitUnnamed(bool flush);
  void FlushDirectory() const;

  std::string parent_;
  std::string target_;   // the entry's POSIX path
  std::string private_;  // the private file's POSIX path; empty for an unnamed file
  int fd_ = -1;
};

}  // namespace dtesk::platform::detail
