#pragma once

// Windows attributes of entries on disk. Read-only: the mode has no write bit, or the stored
// attribute says so. Hidden, system and archive (and the stored read-only bit) live in the extended
// attribute user.DOSATTRIB: written as the text "0x<hex>", read in that form and in the binary form
// Linux file servers write (a hex text, then version, level and a structure holding the attribute
// word). Without the attribute: archive for regular files, hidden for names that begin with a dot.

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "dtesk/types.h"

namespace dtesk::platform::detail {

inline constexpr DWORD kReadOnly = 0x01;
inline constexpr DWORD kHidden = 0x02;
inline constexpr DWORD kSystem = 0x04;
inline constexpr DWORD kDirectory = 0x10;
inline constexpr DWORD kArchive = 0x20;
inline constexpr DWORD kNormal = 0x80;
inline constexpr DWORD kReparsePoint = 0x400;
// The bits a caller can change.
inline constexpr DWORD kSettable = kReadOnly | kHidden | kSystem | kArchive;

struct StoredAttributes {
  bool present = false;
  DWORD value = 0;
  std::string blob;            // the raw value
  std::size_t wordOffset = 0;  // of the attribute word in a binary value; 0 for the text form
  int error = 0;  // errno of a failed read (not "no such attribute" or "not supported")
};

// Parses a user.DOSATTRIB value; false when it is neither form.
bool ParseDosAttrib(std::string_view blob, StoredAttributes& out);
// The new value for `attributes`: the text form, or `old`'s binary form with its word and text part
// changed and the rest kept.
std::string FormatDosAttrib(DWORD attributes, const StoredAttributes& old);

// A value that is missing, unreadable as either form, or on a file system without extended
// attributes reads as absent; any other failure is kept in `error`.
StoredAttributes ReadStored(int fd, dev_t device);
StoredAttributes ReadStoredAt(const std::string& posix, dev_t device);

// The attribute word (without "normal") of an entry with status `st` and name `diskName`.
DWORD AttributesOf(const struct stat& st, std::string_view diskName,
                   const StoredAttributes& stored);

// Changes the settable bits of the entry open as `fd` to `attributes`, in an order that never
// leaves a read-only file writable after a failure in between. 0 or an errno.
int ChangeAttributes(int fd, const struct stat& st, std::string_view diskName, DWORD attributes);
// The same change for a caller that has just read the entry's stored value (`old`, without an
// error) through `fd`, so it is not read again.
int ChangeAttributes(int fd, const struct stat& st, std::string_view diskName, DWORD attributes,
                     const StoredAttributes& old);

// Sets the archive bit of a file (after creating or writing it); keeps the stored read-only, hidden
// and system bits. `created`: a file just made (O_EXCL), which has no stored value yet and whose
// dot-name does not make it hidden. 0 or an errno.
int MarkArchived(int fd, const struct stat& st, std::string_view diskName, bool created);

}  // namespace dtesk::platform::detail
