/*
 * Walks the entries of a directory search held as one snapshot. FindFile builds the snapshot and
 * FindNextFile moves an index over it, while the getters read whichever entry that index marks.
 * The two fields are the only state, and with no search or before the first FindNextFile the entry
 * getters answer empty, 0 or FALSE. Sizes, times and attributes go through the snapshot's details,
 * whereas names and the directory bit come from the entry itself.
 */
#include "platform/fs/file_find.h"

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/attributes.h"
#include "platform/fs/names.h"
#include "platform/fs/search.h"

using dtesk::platform::detail::SearchSnapshot;

CFileFind::CFileFind() = default;

// Defined here, where SearchSnapshot is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
CFileFind::~CFileFind() = default;

BOOL CFileFind::FindFile(LPCTSTR name, DWORD) {
  Close();
  auto search = std::make_unique<SearchSnapshot>();
  if (const DWORD error = search->Start(name)) {
    SetLastError(error);
    return FALSE;
  }
  // Stored only once Start has succeeded, so after a failed FindFile the object is closed and the
  // earlier search is gone too.
  search_ = std::move(search);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!search_) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  const long count = static_cast<long>(search_->Count());
  // Stops at the last index, so repeated calls stay in range. With 3 entries the calls give TRUE
  // at 0, TRUE at 1, FALSE at 2, then FALSE still at 2; a loop must therefore handle the entry
  // after FALSE as well.
  if (current_ + 1 < count) ++current_;
  if (current_ + 1 >= count) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

void CFileFind::Close() {
  search_.reset();
  current_ = -1;
}

namespace {

const SearchSnapshot::Details* DetailsOf(const std::unique_ptr<SearchSnapshot>& search,
                                         long current) {
  // Must precede the cast below, which would turn -1 into a huge index.
  if (!search || current < 0) return nullptr;
  return &search->DetailsOf(static_cast<std::size_t>(current));
}

// The member pointer picks which of the three times to copy; on FALSE the caller's variable is
// left untouched.
BOOL CopyTime(const SearchSnapshot::Details* details, FILETIME SearchSnapshot::Details::*member,
              FILETIME* time) {
  if (!details || !time) return FALSE;
  *time = details->*member;
  return TRUE;
}

BOOL CopyTime(const SearchSnapshot::Details* details, FILETIME SearchSnapshot::Details::*member,
              CTime& time) {
  if (!details) return FALSE;
  // Only whole seconds are passed on; the FILETIME overload keeps the fraction.
  time = CTime(dtesk::platform::UnixFromFileTime(details->*member).tv_sec);
  return TRUE;
}

}  // namespace

ULONGLONG CFileFind::GetLength() const {
  const auto* details = DetailsOf(search_, current_);
  return details ? details->size : 0;
}

CString CFileFind::GetFileName() const {
  if (!search_ || current_ < 0) return CString();
  return CString(search_->At(static_cast<std::size_t>(current_)).Name());
}

CString CFileFind::GetFilePath() const {
  if (!search_ || current_ < 0) return CString();
  const CString root = GetRoot();
  const CString name = GetFileName();
  return CString(dtesk::platform::JoinWithBackslash(root.View(), name.View()));
}

CString CFileFind::GetFileTitle() const {
  const CString name = GetFileName();
  return CString(dtesk::platform::detail::TitleOf(
      std::string_view(name.GetString(), static_cast<std::size_t>(name.GetLength()))));
}

// Needs a search but no current entry, so it already answers between FindFile and the first
// FindNextFile.
CString CFileFind::GetRoot() const { return search_ ? CString(search_->Root()) : CString(); }

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
  return CopyTime(DetailsOf(search_, current_), &SearchSnapshot::Details::write, time);
}
BOOL CFileFind::GetLastAccessTime(FILETIME* time) const {
  return CopyTime(DetailsOf(search_, current_), &SearchSnapshot::Details::access, time);
}
BOOL CFileFind::GetCreationTime(FILETIME* time) const {
  return CopyTime(DetailsOf(search_, current_), &SearchSnapshot::Details::creation, time);
}
BOOL CFileFind::GetLastWriteTime(CTime& time) const {
  return CopyTime(DetailsOf(search_, current_), &SearchSnapshot::Details::write, time);
}
BOOL CFileFind::GetLastAccessTime(CTime& time) const {
  return CopyTime(DetailsOf(search_, current_), &SearchSnapshot::Details::access, time);
}
BOOL CFileFind::GetCreationTime(CTime& time) const {
  return CopyTime(DetailsOf(search_, current_), &SearchSnapshot::Details::creation, time);
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
  if (!search_ || current_ < 0) return FALSE;
  const auto& entry = search_->At(static_cast<std::size_t>(current_));
  // The directory bit is known from the snapshot; the others need the entry's details.
  if (mask == FILE_ATTRIBUTE_DIRECTORY) return entry.isDirectory ? TRUE : FALSE;
  DWORD attributes = DetailsOf(search_, current_)->attributes;
  // Lets IsNormal succeed for an entry without attributes: 0 becomes 0x80, while an archive file's
  // 0x20 & 0x80 stays 0.
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  return (attributes & mask) != 0 ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const {
  if (!search_ || current_ < 0) return FALSE;
  const auto& entry = search_->At(static_cast<std::size_t>(current_));
  return entry.isDirectory && (entry.Name() == "." || entry.Name() == "..") ? TRUE : FALSE;
}
