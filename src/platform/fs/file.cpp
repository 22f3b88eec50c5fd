/*
 * Implements the parts of CFile that rest on its other members and on the layer's path helpers.
 * Both ways of opening lead to OpenAndMeasure, which is handed the caller's exception object; the
 * constructor and the static Remove and Rename turn an error code into a throw instead.
 */
#include "dtesk/file.h"

#include <exception>

#include "dtesk/last_error.h"
#include "dtesk/separators.h"
#include "platform/fs/errors.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/names.h"

// What CFile does the same way on every system.

namespace {

using namespace dtesk::platform;
using detail::Throw;

}  // namespace

CFile::CFile() = default;

CFile::CFile(LPCTSTR fileName, UINT openFlags) {
  CFileException error;
  if (!Open(fileName, openFlags, &error)) {
    Throw(static_cast<DWORD>(error.m_lOsError), CString(fileName));
  }
}

// The count of exceptions in flight is compared with the stored one, not with zero: with 1 in
// both, the file is closed as usual; with 2 against 1, a replacement's content is dropped.
CFile::~CFile() {
  // Destroyed while an exception unwinds the stack, an all-or-nothing open's new content may be
  // unfinished: it is dropped. Otherwise the file is closed as Close closes it.
  if (replacement_ && std::uncaught_exceptions() > uncaughtAtOpen_) {
    Abort();
    return;
  }
  // A destructor is noexcept by default, so a failure of Close that left it would end the process.
  try {
    Close();
  } catch (CFileException* failure) {
    failure->Delete();
  }
}

BOOL CFile::Open(LPCTSTR fileName, UINT openFlags, CFileException* error) {
  return OpenAndMeasure(fileName, openFlags, error, nullptr);
}

BOOL dtesk::platform::OpenWithLength(CFile& file, LPCTSTR fileName, UINT openFlags,
                                     ULONGLONG& length, CFileException* error) {
  return file.OpenAndMeasure(fileName, openFlags, error, &length);
}

void CFile::SeekToBegin() { Seek(0, begin); }

ULONGLONG CFile::SeekToEnd() { return Seek(0, end); }

CString CFile::GetFilePath() const { return m_strFileName; }

CString CFile::GetFileName() const {
  const std::string_view path(m_strFileName.GetString(),
                              static_cast<std::size_t>(m_strFileName.GetLength()));
  const std::size_t separator = LastPathSeparator(path);
  // A path that ends in a separator gives an empty name.
  return CString(separator == kNoSeparator ? path : path.substr(separator + 1));
}

CString CFile::GetFileTitle() const {
  const CString name = GetFileName();
  return CString(detail::TitleOf(
      std::string_view(name.GetString(), static_cast<std::size_t>(name.GetLength()))));
}

void CFile::SetFilePath(LPCTSTR newName) { m_strFileName = newName; }

void CFile::Remove(LPCTSTR fileName) {
  if (const DWORD error = fileName ? detail::RemoveFile(fileName) : ERROR_INVALID_PARAMETER) {
    Throw(error, CString(fileName));
  }
}

void CFile::Rename(LPCTSTR oldName, LPCTSTR newName) {
  const DWORD error =
      (oldName && newName) ? detail::RenameEntry(oldName, newName) : ERROR_INVALID_PARAMETER;
  // The exception carries the old name, even when the new one caused the failure.
  if (error) Throw(error, CString(oldName));
}
