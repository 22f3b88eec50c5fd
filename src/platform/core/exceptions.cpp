/*
 * Builds, translates and throws the exception objects for file and memory failures. An
 * operating-system error is mapped to a cause, the cause selects the text, and both numbers travel
 * in a CFileException allocated with new and thrown by pointer, which the catcher releases with
 * Delete. Memory exhaustion throws one shared static object instead, so raising it needs no heap
 * allocation for the exception. Message texts are shortened to fit the caller's buffer.
 */
#include "dtesk/exceptions.h"

#include <algorithm>
#include <cstring>

#include "dtesk/last_error.h"

namespace {

// Several errors share one cause, so the mapping cannot be reversed; the exception therefore
// carries the original error as well.
struct OsErrorCause {
  DWORD osError;
  int cause;
};

// Windows error codes with a cause of their own; every other non-zero code is genericException.
constexpr OsErrorCause kOsErrorCauses[] = {
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
    {ERROR_NO_MORE_FILES, CFileException::fileNotFound},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath},
    {ERROR_INVALID_DRIVE, CFileException::badPath},
    {ERROR_NOT_SAME_DEVICE, CFileException::badPath},
    {ERROR_INVALID_NAME, CFileException::badPath},
    {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
    {ERROR_DIRECTORY, CFileException::badPath},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_WRITE_PROTECT, CFileException::accessDenied},
    {ERROR_FILE_EXISTS, CFileException::accessDenied},
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    {ERROR_HANDLE_EOF, CFileException::endOfFile},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
    {ERROR_DISK_FULL, CFileException::diskFull},
};

// Indexed by cause, so the order must follow the enumeration from none to endOfFile.
constexpr const char* kCauseTexts[] = {
    "no error",
    "an unspecified error occurred",
    "the file could not be found",
    "all or part of the path is invalid",
    "too many files are open",
    "access to the file was denied",
    "an invalid file handle was used",
    "the current working directory cannot be removed",
    "there are no more directory entries",
    "an error occurred while setting the file position",
    "a hardware I/O error occurred",
    "a sharing violation occurred",
    "a locking violation occurred",
    "the disk is full",
    "the end of the file was reached",
};

BOOL CopyMessage(const char* text, char* buffer, UINT maxLength, UINT* helpContext) {
  if (helpContext != nullptr) *helpContext = 0;
  if (buffer == nullptr || maxLength == 0) return FALSE;
  // Leaves one byte for the terminator; zero was refused above, so the subtraction cannot wrap.
  // With maxLength 5, "out of memory" becomes "out " and a null.
  const std::size_t n = std::min<std::size_t>(std::strlen(text), maxLength - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return TRUE;
}

}  // namespace

CException::~CException() = default;

void CException::Delete() {
  // Objects built without automatic deletion survive this call. Otherwise the object is gone
  // afterwards and must not be used.
  if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const {
  if (helpContext != nullptr) *helpContext = 0;
  // The base class has no text of its own, so the buffer is left as an empty string and the answer
  // is FALSE.
  if (buffer != nullptr && maxLength > 0) buffer[0] = '\0';
  return FALSE;
}

CFileException::CFileException(int cause, LONG osError, const char* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

int CFileException::OsErrorToException(LONG osError) {
  // Zero is handled first because the fallback below would report it as genericException.
  if (osError == 0) return none;
  for (const OsErrorCause& entry : kOsErrorCauses)
    if (static_cast<LONG>(entry.osError) == osError) return entry.cause;
  return genericException;
}

void CFileException::ThrowOsError(LONG osError, const char* fileName) {
  throw new CFileException(OsErrorToException(osError), osError, fileName);
}

BOOL CFileException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const {
  // Guards the array index: a cause outside the enumeration uses the generic text.
  const bool known = m_cause >= none && m_cause <= endOfFile;
  CString text(known ? kCauseTexts[m_cause] : kCauseTexts[genericException]);
  if (!m_strFileName.IsEmpty()) text += ": " + m_strFileName;
  return CopyMessage(text, buffer, maxLength, helpContext);
}

BOOL CMemoryException::GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext) const {
  return CopyMessage("out of memory", buffer, maxLength, helpContext);
}

void AfxThrowFileException(int cause, LONG osError, const char* fileName) {
  // Takes cause and error as given, with no mapping between them, unlike ThrowOsError.
  throw new CFileException(cause, osError, fileName);
}

void AfxThrowMemoryException() {
  // Being static, the object outlives the throw, and FALSE makes Delete leave it alone, so catch
  // blocks can call Delete on it as on any other exception.
  static CMemoryException shared(FALSE);
  throw &shared;
}
