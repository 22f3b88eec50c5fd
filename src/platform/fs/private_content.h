#pragma once

// The private file that holds a file's new content until it is put in place whole, for the writes
// that must leave either the old content or the whole new one (a create-and-write open that shares
// nothing, FileReplacement).
//
// The private file lies in the directory of the entry it is for, so that one rename or link puts
// it in place. Where the file system allows, it has no name while it is written (O_TMPFILE) and is
// given one only at the commit; elsewhere it is created exclusively under a private name. Private
// names are never shown: the directory cache, searches and tree walks leave them out. A crash
// before the commit leaves the entry as it was (with at most an unnamed file the file system
// reclaims, or a private file nobody lists); after the commit, the whole new content.

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace dtesk::platform::detail {

// True for the names of private files.
bool IsPrivateName(std::string_view diskName);

class PrivateContent {
 public:
  PrivateContent() = default;
  ~PrivateContent();  // discards what was not committed
  PrivateContent(const PrivateContent&) = delete;
  PrivateContent& operator=(const PrivateContent&) = delete;

  // Makes the private file for the entry at `posix` (in the directory `parent`, named `diskName`).
  // `entryFd` is the entry it replaces, open, and `entry` its status, or -1 and nullptr where no
  // entry exists: the private file takes the entry's owner, group, mode and extended attributes
  // (its DOS attributes with archive set); a file for a new entry gets the mode a create gives.
  // 0 or an errno.
  int Create(const std::string& parent, const std::string& posix, const std::string& diskName,
             int entryFd, const struct stat* entry);

  // The private file's descriptor (read-write), -1 before Create and after Commit or Discard.
  int Descriptor() const { return m_fd; }

  // Puts the content in place and closes the private file. Over an existing entry (`replace`): one
  // rename, after flushing the content when `flush` (the entry held data a crash must not lose)
  // and followed by a flush of the directory then. Where no entry exists: linked in or renamed
  // without replacing anything (EEXIST when an entry appeared meanwhile). 0 or an errno; on
  // failure nothing is in place and the private file is gone.
  int Commit(bool replace, bool flush);

  // Closes and removes the private file; nothing when committed or never created.
  void Discard();

 private:
  // Gives the unnamed file a private name beside the entry. 0 or an errno.
  int NameUnnamed();

  std::string m_parent;
  std::string m_target;   // the entry's POSIX path
  std::string m_private;  // the private name's POSIX path, "" while unnamed
  int m_fd = -1;
  bool m_unnamed = false;
};

}  // namespace dtesk::platform::detail
