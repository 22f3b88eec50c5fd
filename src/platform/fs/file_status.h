#pragma once

// What CFile's status calls do the same way on every system: the status filled from what the
// system read, and the order of SetStatus's steps over each system's own calls.

#include <string>

#include "dtesk/cstring.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "dtesk/time.h"
#include "platform/fs/errors.h"

namespace dtesk::platform::detail {

// Fills `status`: a zero creation or access time is replaced by the modification time, the
// attributes lose "normal", the full path is cut to fit.
void FillStatus(const FILETIME& creation, const FILETIME& access, const FILETIME& write,
                ULONGLONG size, DWORD attributes, const std::string& fullPath, CFileStatus& status);

// Each system's part of CFile::SetStatus once the file's status is read (`current` its attribute
// byte) and of SetOpenFileStatus once `file` is known to be open; both throw naming `name`.
void SetStatusOfNamed(LPCTSTR fileName, const CString& name, BYTE current,
                      const CFileStatus& status);
void SetStatusOfOpen(CFile& file, const CString& name, const CFileStatus& status);

// The steps of SetStatus, given the file's attribute byte now: for a read-only file whose
// attributes change, the attributes first, else last; the times between them through a handle
// opened for writing (so never on a file that is read-only by then). `setAttributes(attributes)`,
// `openForTimes()` and `setTimes(status)` return a Windows error; setTimes sets m_mtime, and
// m_atime and m_ctime where they are not 0 (the creation time where the system keeps one).
template <class SetAttributes, class OpenForTimes, class SetTimes>
void ApplyStatus(const CString& name, BYTE current, const CFileStatus& status,
                 SetAttributes setAttributes, OpenForTimes openForTimes, SetTimes setTimes) {
  const bool attributesChange = status.m_attribute != current;
  const bool readOnlyFirst = attributesChange && (current & CFile::readOnly);
  if (readOnlyFirst) {
    if (const DWORD error = setAttributes(status.m_attribute)) Throw(error, name);
  }
  if (status.m_mtime.GetTime() != 0) {
    if (const DWORD error = openForTimes()) Throw(error, name);
    if (const DWORD error = setTimes(status)) Throw(error, name);
  }
  if (attributesChange && !readOnlyFirst) {
    if (const DWORD error = setAttributes(status.m_attribute)) Throw(error, name);
  }
}

// ApplyStatus on a file this process has open sharing nothing, through its handle: where a second
// open for writing would come, it would answer only that the file is read-only (as it was, or as
// the attributes set just before made it).
template <class SetAttributes, class SetTimes>
void ApplyOpenFileStatus(const CString& name, BYTE current, const CFileStatus& status,
                         SetAttributes setAttributes, SetTimes setTimes) {
  bool readOnly = (current & CFile::readOnly) != 0;
  const auto setAndTrack = [&](BYTE attributes) {
    readOnly = (attributes & CFile::readOnly) != 0;
    return setAttributes(attributes);
  };
  const auto openForTimes = [&] { return readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; };
  ApplyStatus(name, current, status, setAndTrack, openForTimes, setTimes);
}

}  // namespace dtesk::platform::detail
