#include "dtesk/file.h"

#include <exception>
#include <optional>
#include <vector>

#include "dtesk/last_error.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_access_windows.h"
#include "platform/fs/file_find.h"
#include "platform/fs/native_path.h"
#include "platform/fs/private_content.h"
#include "platform/fs/win32.h"
#include "platform/text/wide.h"

// CFile on Windows: the handle CreateFileW gives, with the access, sharing and creation MFC passes
// for each flag. Windows refuses what it refuses itself (sharing 32, read-only 5, a directory 5);
// the layer adds its path checks (206, 123), its refusal of anything that is not a disk file, and
// the all-or-nothing write of a truncating share-nothing create.

namespace {

using namespace dtesk::platform;
using detail::Throw;

constexpr int kPrivateAttempts = 16;

std::uint32_t DesiredAccess(UINT flags) {
  switch (flags & 3) {
    case CFile::modeRead:
      return win32::kGenericRead;
    case CFile::modeWrite:
      return win32::kGenericWrite;
    default:
      return win32::kGenericRead | win32::kGenericWrite;
  }
}

std::uint32_t ShareMode(UINT flags) {
  switch (flags & 0x70) {
    case CFile::shareDenyWrite:
      return win32::kShareRead;
    case CFile::shareDenyRead:
      return win32::kShareWrite;
    case CFile::shareDenyNone:
      return win32::kShareRead | win32::kShareWrite;
    default:  // shareCompat, shareExclusive
      return 0;
  }
}

std::uint32_t Disposition(UINT flags) {
  if (!(flags & CFile::modeCreate)) return win32::kOpenExisting;
  return (flags & CFile::modeNoTruncate) ? win32::kOpenAlways : win32::kCreateAlways;
}

constexpr std::uint32_t kNormalAttributes = 0x80;

win32::Handle HandleOf(int descriptor) { return win32::FromDescriptor(descriptor); }

// Opens `path` and refuses anything but a disk file (5). 0 or the error.
DWORD OpenDiskFile(const std::wstring& path, std::uint32_t access, std::uint32_t share,
                   std::uint32_t disposition, win32::Handle& out) {
  if (const DWORD error = win32::Open(path, access, share, disposition, kNormalAttributes, out))
    return error;
  if (win32::IsDiskFile(out)) return ERROR_SUCCESS;
  win32::CloseHandle(out);
  out = win32::kInvalidHandle;
  return ERROR_ACCESS_DENIED;
}

// Windows' create refuses to truncate a hidden or system file (5); some file systems under
// emulation do not, so the layer checks the attributes itself. 0 or 5.
DWORD RefuseProtected(std::uint32_t attributes) {
  return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) ? ERROR_ACCESS_DENIED
                                                                        : ERROR_SUCCESS;
}

// RefuseProtected for the entry at `path`, where there is one.
DWORD CheckReplaceable(const std::wstring& path) {
  win32::EntryInfo info;
  return win32::PathInfo(path, info) == 0 ? RefuseProtected(info.attributes) : ERROR_SUCCESS;
}

// The last component of a UTF-16 path.
std::wstring_view LastName(std::wstring_view path) {
  const std::size_t cut = path.find_last_of(L'\\');
  return cut == std::wstring_view::npos ? path : path.substr(cut + 1);
}

// True when the file open as `handle` has another last name than `path` gives it: the path's last
// component is a link (which an emulated file system need not show as a reparse point).
bool NamedOtherwise(win32::Handle handle, const std::wstring& path) {
  std::wstring final;
  return win32::HandlePath(handle, final) == 0 &&
         win32::UpperCase(LastName(final)) != win32::UpperCase(LastName(path));
}

}  // namespace

// The new content of an all-or-nothing open: a private file in the entry's directory, put in
// place at Close. The entry itself is held open sharing nothing until then, so every other open
// is refused as it would be by the create itself.
struct CFile::Replacement {
  win32::Handle entry = win32::kInvalidHandle;  // the entry replaced; invalid for a new file
  win32::Handle content = win32::kInvalidHandle;
  std::wstring target;       // the entry's full path
  std::wstring privatePath;  // the private file's
  bool hadData = false;      // the entry held content, which a crash must not cost
  bool failed = false;       // a change of the new content failed (and was thrown)
  bool inPlace = false;      // the entry is to be truncated and written in place instead
  std::optional<std::uint32_t> attributesAtCommit;  // given to the entry once in place

  // Holds the entry (if any) and makes the private file; `spelled` is the entry's full path in
  // its spelling on disk, which the content takes. 0 or the Windows error.
  DWORD Begin(const detail::NativePath& native, const std::string& spelled, UINT flags) {
    if (!ToWide(spelled, target)) target = native.wide;
    DWORD error = OpenDiskFile(target, DesiredAccess(flags) | win32::kGenericRead, 0,
                               win32::kOpenExisting, entry);
    if (error == ERROR_FILE_NOT_FOUND) {
      entry = win32::kInvalidHandle;
    } else if (error) {
      return error;
    } else {
      win32::EntryInfo info, own;
      error = win32::HandleInfo(entry, info);
      if (!error) error = RefuseProtected(info.attributes);
      // The create refuses a read-only file whatever access it asks for; the hold, opened for
      // reading alone when that is all the create asks, does not.
      if (!error && (info.attributes & FILE_ATTRIBUTE_READONLY)) error = ERROR_ACCESS_DENIED;
      hadData = info.size > 0;
      if (error) return Finish(error);
      // A file with several names, or one reached through a link, is written in place: putting
      // new content in its place would split it from its other names or replace the link.
      inPlace =
          info.links > 1 ||
          (win32::PathInfo(target, own) == 0 && (own.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) ||
          NamedOtherwise(entry, target);
      if (inPlace) return Finish(ERROR_SUCCESS);
    }
    const std::size_t cut = target.find_last_of(L'\\');
    for (int attempt = 0; attempt < kPrivateAttempts; ++attempt) {
      std::wstring name;
      ToWide(detail::NewPrivateName(), name);
      privatePath = target.substr(0, cut + 1) + name;
      error = win32::Open(privatePath, win32::kGenericRead | win32::kGenericWrite, 0,
                          win32::kCreateNew, kNormalAttributes, content);
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (error) privatePath.clear();
    return error ? Finish(error) : ERROR_SUCCESS;
  }

  // Puts the content in place. 0 or the Windows error (the content then dropped).
  DWORD Commit() {
    DWORD error = hadData ? win32::FlushFileBuffers(content) : ERROR_SUCCESS;
    const DWORD closed = win32::CloseHandle(content);
    content = win32::kInvalidHandle;
    if (!error) error = closed;
    if (!error && entry != win32::kInvalidHandle) {
      // The hold ends just before the replacement: Windows cannot rename over an open file.
      win32::CloseHandle(entry);
      entry = win32::kInvalidHandle;
      error = win32::Replace(target, privatePath);
    } else if (!error) {
      error = win32::Move(privatePath, target);
      if (error == ERROR_ALREADY_EXISTS) error = ERROR_FILE_EXISTS;
    }
    if (error) {
      Discard();
      return error;
    }
    privatePath.clear();
    if (attributesAtCommit) error = win32::SetAttributes(target, *attributesAtCommit);
    return Finish(error);
  }

  // Closes and removes the private file, ends the hold.
  void Discard() {
    if (content != win32::kInvalidHandle) win32::CloseHandle(content);
    content = win32::kInvalidHandle;
    if (!privatePath.empty()) win32::DeleteEntry(privatePath);
    privatePath.clear();
    Finish(ERROR_SUCCESS);
  }

  DWORD Finish(DWORD error) {
    if (entry != win32::kInvalidHandle) win32::CloseHandle(entry);
    entry = win32::kInvalidHandle;
    return error;
  }

  ~Replacement() { Discard(); }
};

void CFile::ReplacementDeleter::operator()(Replacement* replacement) const { delete replacement; }

BOOL CFile::OpenAndMeasure(LPCTSTR fileName, UINT openFlags, CFileException* error,
                           ULONGLONG* length) {
  Abort();
  detail::NativePath native;
  DWORD result = fileName ? detail::PrepareNative(fileName, native) : ERROR_INVALID_PARAMETER;
  const bool allOrNothing =
      (openFlags & (modeCreate | modeNoTruncate)) == modeCreate && ShareMode(openFlags) == 0;
  std::unique_ptr<Replacement> replacement;
  win32::Handle handle = win32::kInvalidHandle;
  std::uint64_t size = 0;
  std::string spelled;
  bool inPlace = !allOrNothing;
  if (result == ERROR_SUCCESS && allOrNothing) {
    replacement = std::make_unique<Replacement>();
    spelled = detail::DiskSpelledPath(native);
    result = replacement->Begin(native, spelled, openFlags);
    inPlace = replacement->inPlace;
    if (inPlace)
      replacement.reset();
    else
      handle = replacement->content;
  }
  if (result == ERROR_SUCCESS && inPlace) {
    if (Disposition(openFlags) == win32::kCreateAlways) result = CheckReplaceable(native.wide);
    if (result == ERROR_SUCCESS)
      result = OpenDiskFile(native.wide, DesiredAccess(openFlags), ShareMode(openFlags),
                            Disposition(openFlags), handle);
    if (result == ERROR_SUCCESS && length) result = win32::FileSize(handle, size);
    if (result != ERROR_SUCCESS && handle != win32::kInvalidHandle) win32::CloseHandle(handle);
    if (result == ERROR_SUCCESS) spelled = detail::DiskSpelledPath(native);
  }
  if (result != ERROR_SUCCESS) {
    detail::FillException(error, result, fileName);
    return FALSE;
  }
  fd_ = win32::ToDescriptor(handle);
  replacement_ = std::move(replacement);
  uncaughtAtOpen_ = std::uncaught_exceptions();
  access_ = openFlags & 3;
  archiveSet_ = true;  // Windows marks a written file itself
  m_strFileName = CString(std::move(spelled));
  if (length) *length = size;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (access_ == modeWrite) Throw(ERROR_ACCESS_DENIED, m_strFileName);
  std::uint32_t got = 0;
  if (const DWORD error = win32::ReadFile(HandleOf(fd_), buffer, count, got)) {
    Throw(error, m_strFileName);
  }
  return got;
}

void CFile::Write(const void* buffer, UINT count) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (access_ == modeRead) Throw(ERROR_ACCESS_DENIED, m_strFileName);
  const auto* bytes = static_cast<const char*>(buffer);
  std::uint32_t done = 0;
  while (done < count) {
    std::uint32_t written = 0;
    if (const DWORD error = win32::WriteFile(HandleOf(fd_), bytes + done, count - done, written))
      FailChange(error);
    if (written == 0) FailChange(ERROR_DISK_FULL);
    done += written;
  }
}

void CFile::FailChange(DWORD error) {
  if (replacement_) replacement_->failed = true;
  Throw(error, m_strFileName);
}

namespace dtesk::platform {

ULONGLONG CopyFileData(CFile& source, CFile& target) {
  constexpr UINT kBlock = 1024 * 1024;
  if (source.fd_ < 0) Throw(ERROR_INVALID_HANDLE, source.m_strFileName);
  if (source.access_ == CFile::modeWrite) Throw(ERROR_ACCESS_DENIED, source.m_strFileName);
  if (target.fd_ < 0) Throw(ERROR_INVALID_HANDLE, target.m_strFileName);
  if (target.access_ == CFile::modeRead) Throw(ERROR_ACCESS_DENIED, target.m_strFileName);
  try {
    std::vector<unsigned char> buffer(kBlock);
    ULONGLONG copied = 0;
    for (UINT got = source.Read(buffer.data(), kBlock); got != 0;
         got = source.Read(buffer.data(), kBlock)) {
      target.Write(buffer.data(), got);
      copied += got;
    }
    return copied;
  } catch (CFileException*) {
    if (target.replacement_) target.replacement_->failed = true;
    throw;
  }
}

BOOL CopyFileDataAndStatus(CFile& source, CFile& target, CFileStatus& status) {
  CopyFileData(source, target);
  return source.CFile::GetStatus(status);
}

}  // namespace dtesk::platform

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (from > end) Throw(ERROR_INVALID_PARAMETER, m_strFileName);
  std::uint64_t position = 0;
  if (const DWORD error = win32::Seek(HandleOf(fd_), offset, from, position)) {
    if (error == ERROR_NEGATIVE_SEEK) {
      SetLastError(error);
      throw new CFileException(CFileException::badSeek, static_cast<LONG>(error), m_strFileName);
    }
    Throw(error, m_strFileName);
  }
  return position;
}

ULONGLONG CFile::GetPosition() const {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  std::uint64_t position = 0;
  if (const DWORD error = win32::Seek(HandleOf(fd_), 0, current, position)) {
    Throw(error, m_strFileName);
  }
  return position;
}

ULONGLONG CFile::GetLength() const {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  std::uint64_t size = 0;
  if (const DWORD error = win32::FileSize(HandleOf(fd_), size)) Throw(error, m_strFileName);
  return size;
}

void CFile::SetLength(ULONGLONG length) {
  if (fd_ < 0) Throw(ERROR_INVALID_HANDLE, m_strFileName);
  if (access_ == modeRead) Throw(ERROR_ACCESS_DENIED, m_strFileName);
  // The position stays where it was, as with a truncate.
  const ULONGLONG position = GetPosition();
  std::uint64_t moved = 0;
  DWORD error = win32::Seek(HandleOf(fd_), static_cast<std::int64_t>(length), begin, moved);
  if (!error) error = win32::SetEndOfFile(HandleOf(fd_));
  win32::Seek(HandleOf(fd_), static_cast<std::int64_t>(position), begin, moved);
  if (error) FailChange(error);
}

void CFile::Flush() {
  if (fd_ < 0 || access_ == modeRead) return;
  if (const DWORD error = win32::FlushFileBuffers(HandleOf(fd_))) Throw(error, m_strFileName);
}

bool dtesk::platform::detail::OpenFileAccess::SetAttributesAtCommit(CFile& file,
                                                                    std::uint32_t attributes) {
  if (!file.replacement_ || file.replacement_->inPlace) return false;
  file.replacement_->attributesAtCommit = attributes;
  return true;
}

void CFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (replacement_) {
    const auto replacement = std::move(replacement_);
    if (replacement->failed) {
      replacement->Discard();
      return;
    }
    if (const DWORD error = replacement->Commit()) Throw(error, m_strFileName);
    return;
  }
  if (const DWORD error = win32::CloseHandle(HandleOf(fd))) Throw(error, m_strFileName);
}

void CFile::Abort() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (replacement_) {
    const auto replacement = std::move(replacement_);
    replacement->Discard();
    return;
  }
  win32::CloseHandle(HandleOf(fd));
}
