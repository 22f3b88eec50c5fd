#pragma once

// The host's error handler: the base of every handler object. It keeps the last recorded failure
// until the next one replaces it (no operation clears it on success) and explains it through the
// message catalogue (host/messages.h).
//
// What is kept per failure:
//   general (SetErrorCode)         code and level
//   file (SetMfcFileException)     cause, OS error and file name copied out of the exception, the
//                                  kind, the value (third argument) and the level
//   memory (SetMfcMemException)    the level
//   ES (SetEsException)            the ES code and level
// All of it is reported by LastFailure(); GetCorrFileErrorInfo reports the file fields, value and
// level included; GetLastCompositeErrorCode packs the type and the code or cause.

#include <functional>

#include "dtesk/exceptions.h"
#include "dtesk/export.h"

class GCDataTeskerManager;

// The last recorded failure, as a plain value.
struct DTESK_API VEZTeskFailure {
  LONG type = 0;     // VEZTeskErrorHandler::ErrorType
  ULONG code = 0;    // general or ES code; 0 for file and memory failures
  UCHAR level = 0;   // the level argument of the recording call
  int cause = 0;     // file failures: CFileException cause
  LONG osError = 0;  // file failures: operating-system error
  CString fileName;  // file failures: the exception's file name
  SHORT kind = 0;    // file failures: file kind
  LONG value = 0;    // file failures: third argument of SetMfcFileException
};

class DTESK_API VEZTeskErrorHandler {
 public:
  enum ErrorType : LONG {
    noError = 0,
    generalError = 1,
    fileError = 2,
    memoryError = 3,
    esError = 4
  };
  // ES codes that the classification slots 21, 22 and 24 recognise.
  static constexpr ULONG esPasswordError = 1;
  static constexpr ULONG esKeywordError = 2;
  static constexpr ULONG esShareDBError = 3;

  // Receives every text that ShowMessage and ShowTeskErrorMessage show; standard error by default.
  using MessageSink = std::function<void(const char* text)>;

  VEZTeskErrorHandler();
  VEZTeskErrorHandler(const VEZTeskErrorHandler& other);
  VEZTeskErrorHandler& operator=(const VEZTeskErrorHandler& other);

  // Virtual operations in slot order, 0 to 25.
  virtual ~VEZTeskErrorHandler();  // 0
  // Type in bits 24-31; the code (general, ES) or the cause (file) in bits 0-23; 0 when none.
  virtual ULONG GetLastCompositeErrorCode();  // 1
  // The general code, 0 unless the last failure is a general one.
  virtual ULONG GetLastDTeskErrorCode();  // 2
  // TRUE when the last failure is a file failure; fills each non-null argument.
  virtual BOOL GetCorrFileErrorInfo(int* cause, LONG* osError, CString* fileName, SHORT* kind,
                                    LONG* value, UCHAR* level);  // 3
  // The ES code, 0 unless the last failure is an ES failure.
  virtual ULONG GetCorrESError();  // 4
  // TRUE when the last failure is an ES failure; fills code and level where non-null.
  virtual BOOL _GetCorrESError(ULONG* code, UCHAR* level);  // 5
  // The message of a file or memory failure, "" for any other.
  virtual CString GetMfcErrorMessage();                // 6
  virtual void ResetError();                           // 7
  virtual void SetErrorCode(ULONG code, UCHAR level);  // 8
  // Copies cause, OS error and file name: the caller destroys the exception right after.
  virtual void SetMfcFileException(CFileException* exception, SHORT kind, LONG value,
                                   UCHAR level);                        // 9
  virtual void SetMfcMemException(CException* exception, UCHAR level);  // 10
  virtual void SetEsException(ULONG code, UCHAR level);                 // 11
  virtual void SetTeskManagerAddr(GCDataTeskerManager* manager);        // 12
  virtual GCDataTeskerManager* GetTeskManagerAddr();                    // 13
  // Shows GetErrorMessage() through the sink.
  virtual void ShowTeskErrorMessage();         // 14
  virtual void ShowMessage(const char* text);  // 15
  // The message of a general failure, "" for any other.
  virtual CString GetTeskErrorMessage();  // 16
  // The message of the last failure of any type; "" when none.
  virtual CString GetErrorMessage();  // 17
  virtual BOOL IsFileError();         // 18
  virtual BOOL IsMemoryError();       // 19
  virtual BOOL IsESError();           // 20
  virtual BOOL IsRPasswordError();    // 21
  virtual BOOL IsESKeywordError();    // 22
  virtual BOOL IsGeneralError();      // 23
  virtual BOOL IsShareDBError();      // 24
  virtual LONG GetErrorType();        // 25

  const VEZTeskFailure& LastFailure() const { return failure_; }
  void SetMessageSink(MessageSink sink);

 private:
  VEZTeskFailure failure_;
  GCDataTeskerManager* manager_ = nullptr;
  MessageSink sink_;
};
