/*
 * Reads and sets file status through the win32 wrappers, for a path or for a file already open.
 * Reading fills an EntryInfo and converts it through the shared FillStatus. Setting supplies small
 * callbacks for attributes and times to ApplyStatus or ApplyOpenFileStatus, which decide their
 * order and throw on the first error. An open file whose new content is still private gets its
 * attributes only at Close.
 */
#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_access_windows.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/file_status.h"
#include "platform/fs/native_path.h"
#include "platform/fs/tree_walk.h"
#include "platform/fs/win32.h"

// CFile's static calls on named files on Windows: status, times and attributes through the W
// functions, removal and renaming.

namespace {

using namespace dtesk::platform;
using detail::Throw;

// The bits a caller may change; AttributeWord drops the rest, such as the directory bit.
constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

std::uint64_t ToFileTime(const CTime& time) {
  return FileTimeToUInt64(FileTimeFromUnix(time.GetTime()));
}

void FillStatus(const win32::EntryInfo& info, const std::string& fullPath, CFileStatus& status) {
  detail::FillStatus(FileTimeFromUInt64(info.creation), FileTimeFromUInt64(info.access),
                     FileTimeFromUInt64(info.write),
                     (info.attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : info.size, info.attributes,
                     fullPath, status);
}

// The attribute word SetFileAttributesW takes for the settable bits of `attributes`.
std::uint32_t AttributeWord(BYTE attributes) {
  const DWORD settable = attributes & kSettable;
  // With no settable bit left the word is NORMAL, which stands for no attributes: 0x21 stays 0x21,
  // while 0x10 gives 0x80.
  return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

// Sets the times of `status` on the file open as `handle`: the creation and access times where
// they are not 0, the write time always.
DWORD SetTimesOf(win32::Handle handle, const CFileStatus& status) {
  const std::uint64_t creation = ToFileTime(status.m_ctime);
  const std::uint64_t access = ToFileTime(status.m_atime);
  const std::uint64_t write = ToFileTime(status.m_mtime);
  // A null pointer leaves that time as it is, so the value converted from a zero time is never
  // passed on.
  return win32::SetFileTimes(handle, status.m_ctime.GetTime() != 0 ? &creation : nullptr,
                             status.m_atime.GetTime() != 0 ? &access : nullptr, &write);
}

}  // namespace

using dtesk::platform::detail::OpenFileAccess;

BOOL CFile::GetStatus(CFileStatus& status) const {
  if (fd_ < 0) return detail::FailWin32(ERROR_INVALID_HANDLE);
  win32::EntryInfo info;
  if (const DWORD error = win32::HandleInfo(win32::FromDescriptor(fd_), info)) {
    return detail::FailWin32(error);
  }
  // The path is the one stored at open; only the times, size and attributes are read from the
  // handle.
  FillStatus(info, m_strFileName.Str(), status);
  return TRUE;
}

BOOL CFile::GetStatus(LPCTSTR fileName, CFileStatus& status) {
  if (!fileName) return detail::FailWin32(ERROR_INVALID_PARAMETER);
  detail::NativePath native;
  win32::EntryInfo info;
  DWORD error = detail::PrepareNative(fileName, native);
  if (!error) error = win32::PathInfo(native.wide, info);
  if (error) return detail::FailWin32(error);
  FillStatus(info, detail::DiskSpelledPath(native), status);
  return TRUE;
}

namespace dtesk::platform {

void detail::SetStatusOfNamed(LPCTSTR fileName, const CString& name, BYTE current,
                              const CFileStatus& status) {
  detail::NativePath native;
  if (const DWORD error = detail::PrepareNative(fileName, native)) Throw(error, name);
  // Filled by openForTimes and closed by setTimes. ApplyStatus calls setTimes only straight after
  // a successful open, and skips both when m_mtime is 0, so an opened handle is closed exactly
  // once.
  win32::Handle handle = win32::kInvalidHandle;
  const auto setAttributes = [&](BYTE attributes) {
    return win32::SetAttributes(native.wide, AttributeWord(attributes));
  };
  const auto openForTimes = [&] {
    return win32::Open(native.wide, win32::kGenericWrite, win32::kShareRead, win32::kOpenExisting,
                       FILE_ATTRIBUTE_NORMAL, handle);
  };
  const auto setTimes = [&](const CFileStatus& wanted) {
    const DWORD error = SetTimesOf(handle, wanted);
    // Closed before the result is looked at, so a failed change of times leaves no handle open
    // when ApplyStatus throws.
    win32::CloseHandle(handle);
    return error;
  };
  detail::ApplyStatus(name, current, status, setAttributes, openForTimes, setTimes);
}

void detail::SetStatusOfOpen(CFile& file, const CString& name, const CFileStatus& status) {
  const int fd = OpenFileAccess::Descriptor(file);
  const win32::Handle handle = win32::FromDescriptor(fd);
  win32::EntryInfo info;
  if (const DWORD error = win32::HandleInfo(handle, info)) Throw(error, name);
  // NORMAL is masked out so that a file without attributes compares equal to a status byte of 0
  // and no needless change is made: 0x80 becomes 0.
  const BYTE current = static_cast<BYTE>(info.attributes & 0xFF & ~FILE_ATTRIBUTE_NORMAL);
  const auto setAttributes = [&](BYTE attributes) {
    const std::uint32_t word = AttributeWord(attributes);
    // While a replacement is pending, the word is only noted and Commit sets it on the target path
    // once the content is in place. Success here therefore says nothing about that later call,
    // whose error comes out of Close.
    if (OpenFileAccess::SetAttributesAtCommit(file, word)) return DWORD{ERROR_SUCCESS};
    return win32::SetHandleAttributes(handle, word);
  };
  // The handle belongs to the open file, so unlike in SetStatusOfNamed it is not closed here.
  const auto setTimes = [&](const CFileStatus& wanted) { return SetTimesOf(handle, wanted); };
  detail::ApplyOpenFileStatus(name, current, status, setAttributes, setTimes);
}

}  // namespace dtesk::platform
