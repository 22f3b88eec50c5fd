#include <cstring>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_access_windows.h"
#include "platform/fs/file_find.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/native_path.h"
#include "platform/fs/tree_walk.h"
#include "platform/fs/win32.h"

// CFile's static calls on named files on Windows: status, times and attributes through the W
// functions, removal and renaming.

namespace {

using namespace dtesk::platform;
using detail::Throw;

constexpr DWORD kSettable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

CTime ToCTime(std::uint64_t time) {
  return CTime(UnixFromFileTime(FileTimeFromUInt64(time)).tv_sec);
}

std::uint64_t ToFileTime(const CTime& time) {
  return FileTimeToUInt64(FileTimeFromUnix(time.GetTime()));
}

void FillStatus(const win32::EntryInfo& info, const std::string& fullPath, CFileStatus& status) {
  status.m_mtime = ToCTime(info.write);
  status.m_atime = ToCTime(info.access);
  status.m_ctime = ToCTime(info.creation);
  if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
  if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;
  status.m_size = (info.attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : info.size;
  status.m_attribute = static_cast<BYTE>(info.attributes & 0xFF & ~FILE_ATTRIBUTE_NORMAL);
  std::memset(status.m_szFullName, 0, sizeof status.m_szFullName);
  std::strncpy(status.m_szFullName, fullPath.c_str(), sizeof status.m_szFullName - 1);
}

// The attribute word SetFileAttributesW takes for the settable bits of `attributes`.
std::uint32_t AttributeWord(BYTE attributes) {
  const DWORD settable = attributes & kSettable;
  return settable != 0 ? settable : FILE_ATTRIBUTE_NORMAL;
}

// The steps of SetStatus, given the file's attribute byte now: for a read-only file whose
// attributes change, the attributes first, else last; the times between them through a handle
// opened for writing (so never on a file that is read-only by then). A creation time is set where
// it is not 0, an access time likewise. `setAttributes(word)`, `openForTimes()` and
// `setTimes(creation, access, write)` return a Windows error.
template <class SetAttributes, class OpenForTimes, class SetTimes>
void ApplyStatus(const CString& name, BYTE current, const CFileStatus& status,
                 SetAttributes setAttributes, OpenForTimes openForTimes, SetTimes setTimes) {
  const bool attributesChange = status.m_attribute != current;
  const bool readOnlyFirst = attributesChange && (current & CFile::readOnly);
  if (readOnlyFirst) {
    if (const DWORD error = setAttributes(AttributeWord(status.m_attribute))) Throw(error, name);
  }
  if (status.m_mtime.GetTime() != 0) {
    if (const DWORD error = openForTimes()) Throw(error, name);
    const std::uint64_t creation = ToFileTime(status.m_ctime);
    const std::uint64_t access = ToFileTime(status.m_atime);
    const std::uint64_t write = ToFileTime(status.m_mtime);
    if (const DWORD error = setTimes(status.m_ctime.GetTime() != 0 ? &creation : nullptr,
                                     status.m_atime.GetTime() != 0 ? &access : nullptr, &write)) {
      Throw(error, name);
    }
  }
  if (attributesChange && !readOnlyFirst) {
    if (const DWORD error = setAttributes(AttributeWord(status.m_attribute))) Throw(error, name);
  }
}

}  // namespace

using dtesk::platform::detail::OpenFileAccess;

BOOL CFile::GetStatus(CFileStatus& status) const {
  if (fd_ < 0) return detail::FailWin32(ERROR_INVALID_HANDLE);
  win32::EntryInfo info;
  if (const DWORD error = win32::HandleInfo(win32::FromDescriptor(fd_), info)) {
    return detail::FailWin32(error);
  }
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

void CFile::SetStatus(LPCTSTR fileName, const CFileStatus& status) {
  const CString name(fileName);
  CFileStatus current;
  if (!GetStatus(fileName, current)) Throw(GetLastError(), name);
  detail::NativePath native;
  if (const DWORD error = detail::PrepareNative(fileName, native)) Throw(error, name);
  win32::Handle handle = win32::kInvalidHandle;
  const auto setAttributes = [&](std::uint32_t word) {
    return win32::SetAttributes(native.wide, word);
  };
  const auto openForTimes = [&] {
    return win32::Open(native.wide, win32::kGenericWrite, win32::kShareRead, win32::kOpenExisting,
                       FILE_ATTRIBUTE_NORMAL, handle);
  };
  const auto setTimes = [&](const std::uint64_t* creation, const std::uint64_t* access,
                            const std::uint64_t* write) {
    const DWORD error = win32::SetFileTimes(handle, creation, access, write);
    win32::CloseHandle(handle);
    return error;
  };
  ApplyStatus(name, current.m_attribute, status, setAttributes, openForTimes, setTimes);
}

namespace dtesk::platform {

void SetOpenFileStatus(CFile& file, LPCTSTR fileName, const CFileStatus& status) {
  const CString name(fileName);
  const int fd = OpenFileAccess::Descriptor(file);
  if (fd < 0) Throw(ERROR_INVALID_HANDLE, name);
  const win32::Handle handle = win32::FromDescriptor(fd);
  win32::EntryInfo info;
  if (const DWORD error = win32::HandleInfo(handle, info)) Throw(error, name);
  const BYTE current = static_cast<BYTE>(info.attributes & 0xFF & ~FILE_ATTRIBUTE_NORMAL);
  bool readOnly = (current & CFile::readOnly) != 0;
  const auto setAttributes = [&](std::uint32_t word) {
    readOnly = (word & FILE_ATTRIBUTE_READONLY) != 0;
    if (OpenFileAccess::SetAttributesAtCommit(file, word)) return DWORD{ERROR_SUCCESS};
    return win32::SetHandleAttributes(handle, word);
  };
  // What a second open for writing would answer: only that the file is read-only, since this
  // open shares nothing.
  const auto openForTimes = [&] { return readOnly ? ERROR_ACCESS_DENIED : ERROR_SUCCESS; };
  const auto setTimes = [&](const std::uint64_t* creation, const std::uint64_t* access,
                            const std::uint64_t* write) {
    return win32::SetFileTimes(handle, creation, access, write);
  };
  ApplyStatus(name, current, status, setAttributes, openForTimes, setTimes);
}

}  // namespace dtesk::platform
