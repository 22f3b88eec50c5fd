#pragma once

// Exceptions in the MFC model: thrown by pointer (`throw new CFileException(...)`), caught as
// `catch (CFileException* e)`, and released by the catcher with e->Delete(). Delete() frees an
// exception made with new (auto-delete, the default) and does nothing for one that is not
// auto-deleted (a stack object filled by CFile::Open, or the shared memory exception).

#include "dtesk/cstring.h"
#include "dtesk/export.h"
#include "dtesk/object.h"
#include "dtesk/types.h"

class DTESK_API CException : public CObject {
 public:
  CException() = default;
  explicit CException(BOOL autoDelete) : m_bAutoDelete(autoDelete) {}
  ~CException() override;

  // Frees this exception when it is auto-delete; the catcher calls it once.
  void Delete();
  // Copies a message of at most maxLength - 1 bytes (zero-terminated) into buffer; TRUE when there
  // is a message. helpContext, when given, is set to 0.
  virtual BOOL GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const;

 protected:
  BOOL m_bAutoDelete = TRUE;
};

class DTESK_API CFileException : public CException {
 public:
  // Causes, with the values MFC gives them.
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG osError = -1, const char* fileName = nullptr);

  // The cause for a Windows error code: 0 none; 2, 6, 18 fileNotFound; 3, 15, 17, 123, 206, 267
  // badPath; 4 tooManyOpenFiles; 5, 19, 80, 183 accessDenied; 16, 145 removeCurrentDir;
  // 32 sharingViolation; 33 lockViolation; 38 endOfFile; 39, 112 diskFull; any other
  // genericException.
  static int OsErrorToException(LONG osError);
  // Throws new CFileException(OsErrorToException(osError), osError, fileName).
  [[noreturn]] static void ThrowOsError(LONG osError, const char* fileName = nullptr);

  // "<cause text>" or "<cause text>: <file name>".
  BOOL GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class DTESK_API CMemoryException : public CException {
 public:
  CMemoryException() = default;
  explicit CMemoryException(BOOL autoDelete) : CException(autoDelete) {}
  BOOL GetErrorMessage(char* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
};

// Throws new CFileException(cause, osError, fileName).
[[noreturn]] DTESK_API void AfxThrowFileException(int cause, LONG osError = -1,
                                                  const char* fileName = nullptr);
// Throws the process's one memory exception (not auto-delete: nothing is allocated when memory is
// short, and Delete() on it does nothing).
[[noreturn]] DTESK_API void AfxThrowMemoryException();
