#pragma once

// CFileFind: the MFC directory search. FindFile takes one snapshot of the entries matching the
// pattern (names and types only; sizes, times and attributes are read when first asked for, per
// entry). Entries come in the order of their upper-cased names, "." and ".." first in a directory
// that is not a drive root. Wildcards as Windows applies them: without regard to case, "*.*"
// matches every name, a pattern ending in "*." the names without extension. A pattern without
// wildcards that names a directory finds that directory's own entry.
//
//   FindFile result                        last error
//   TRUE (at least one entry)              0
//   FALSE: nothing matches                 2
//   FALSE: the directory part is missing   3
//   FALSE: the directory part is a file    267
//   FALSE: pattern ends in '\'             2 (directory exists) / 3 (missing)
// FindNextFile moves to the next entry and returns FALSE when the entry it moved to is the last one
// (last error 18); the entry is valid all the same. Calling it after that returns FALSE again.
//
// An entry whose name on disk holds characters Windows forbids in names, or cannot be expressed in
// the code page, is listed with '?' in their place and cannot be opened by that name. A directory
// link is listed as a directory with the reparse-point attribute (0x400). An entry that vanished
// after the snapshot reads as size 0, time 0 and the default attributes of its type.

#include <memory>

#include "dtesk/cstring.h"
#include "dtesk/export.h"
#include "dtesk/object.h"
#include "dtesk/time.h"
#include "dtesk/types.h"

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

namespace dtesk::platform::detail {
class SearchSnapshot;
}

class DTESK_API CFileFind : public CObject {
 public:
  CFileFind();
  ~CFileFind() override;
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;

  // Starts a search (closing any earlier one); null searches "*.*" in the current directory. The
  // first entry is fetched but not yet current: call FindNextFile before reading it.
  virtual BOOL FindFile(LPCTSTR name = nullptr, DWORD unused = 0);
  virtual BOOL FindNextFile();
  void Close();

  // Of the current entry:
  ULONGLONG GetLength() const;
  virtual CString GetFileName() const;   // "a.b.c"
  virtual CString GetFilePath() const;   // GetRoot() + '\' + GetFileName()
  virtual CString GetFileTitle() const;  // "a.b" (".x" gives "")
  // The full path of the searched directory, without a trailing separator (except a drive root).
  virtual CString GetRoot() const;

  virtual BOOL GetLastWriteTime(FILETIME* time) const;  // UTC
  virtual BOOL GetLastAccessTime(FILETIME* time) const;
  virtual BOOL GetCreationTime(FILETIME* time) const;
  virtual BOOL GetLastWriteTime(CTime& time) const;
  virtual BOOL GetLastAccessTime(CTime& time) const;
  virtual BOOL GetCreationTime(CTime& time) const;

  // (attributes & mask) != 0; the attributes hold FILE_ATTRIBUTE_NORMAL when no other bit is set.
  virtual BOOL MatchesMask(DWORD mask) const;
  // True only for the directories "." and "..".
  virtual BOOL IsDots() const;
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL IsCompressed() const { return FALSE; }
  BOOL IsTemporary() const { return FALSE; }

 private:
  std::unique_ptr<dtesk::platform::detail::SearchSnapshot> search_;
  long current_ = -1;  // index of the current entry, -1 before the first FindNextFile
};
