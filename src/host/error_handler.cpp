/*
 * Remembers the latest failure and turns it into codes and message text. The setters replace the
 * single record failure_ as a whole, and its type decides which of the other fields count: queries
 * for another type answer FALSE, 0 or an empty string. Message text is chosen by type in
 * GetErrorMessage and reaches the user through sink_, which starts as standard error.
 */
#include "dtesk/error_handler.h"

#include <cstdio>

#include "dtesk/messages.h"

namespace {

void WriteToStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

constexpr ULONG kCompositeTypeShift = 24;
constexpr ULONG kCompositeValueMask = 0xFFFFFF;

}  // namespace

VEZTeskErrorHandler::VEZTeskErrorHandler() : sink_(WriteToStandardError) {}

// The copy is memberwise: it takes over the failure and the sink, and shares the same manager
// pointer.
VEZTeskErrorHandler::VEZTeskErrorHandler(const VEZTeskErrorHandler& other) = default;

VEZTeskErrorHandler& VEZTeskErrorHandler::operator=(const VEZTeskErrorHandler& other) = default;

VEZTeskErrorHandler::~VEZTeskErrorHandler() = default;

ULONG VEZTeskErrorHandler::GetLastCompositeErrorCode() {
  if (failure_.type == noError) return 0;
  // File errors contribute their cause, other types their code. Only the low 24 bits survive
  // beside the type: code 0x12345678 under a type numbered 2 would give 0x02345678.
  const ULONG value =
      failure_.type == fileError ? static_cast<ULONG>(failure_.cause) : failure_.code;
  return (static_cast<ULONG>(failure_.type) << kCompositeTypeShift) | (value & kCompositeValueMask);
}

// A result of 0 can also be a general error whose code is 0; IsGeneralError tells the two apart.
ULONG VEZTeskErrorHandler::GetLastDTeskErrorCode() {
  return failure_.type == generalError ? failure_.code : 0;
}

BOOL VEZTeskErrorHandler::GetCorrFileErrorInfo(int* cause, LONG* osError, CString* fileName,
                                               SHORT* kind, LONG* value, UCHAR* level) {
  // For any other failure type the outputs stay as they were. Each pointer may be null when the
  // caller does not need that value.
  if (failure_.type != fileError) return FALSE;
  if (cause) *cause = failure_.cause;
  if (osError) *osError = failure_.osError;
  if (fileName) *fileName = failure_.fileName;
  if (kind) *kind = failure_.kind;
  if (value) *value = failure_.value;
  if (level) *level = failure_.level;
  return TRUE;
}

ULONG VEZTeskErrorHandler::GetCorrESError() { return failure_.type == esError ? failure_.code : 0; }

// Unlike GetCorrESError, the return value separates a stored code of 0 from the absence of such an
// error.
BOOL VEZTeskErrorHandler::_GetCorrESError(ULONG* code, UCHAR* level) {
  if (failure_.type != esError) return FALSE;
  if (code) *code = failure_.code;
  if (level) *level = failure_.level;
  return TRUE;
}

CString VEZTeskErrorHandler::GetMfcErrorMessage() {
  if (failure_.type == memoryError) return CString(dtesk::host::MemoryErrorMessage());
  if (failure_.type != fileError) return CString();
  // The Windows error code says more than the cause it maps to (error 183 and error 5 share one).
  const char* osMessage = dtesk::host::OsErrorMessage(failure_.osError);
  // The text for the cause steps in when the system has none for this code.
  CString message(osMessage != nullptr ? osMessage : dtesk::host::FileCauseMessage(failure_.cause));
  // An osError of -1 means that no system code was recorded. With osError 5 and file name a.rik,
  // the message ends in " (system error 5): a.rik".
  if (failure_.osError != -1)
    message.AppendFormat(" (system error %d)", static_cast<int>(failure_.osError));
  if (!failure_.fileName.IsEmpty()) message.AppendFormat(": %s", failure_.fileName.GetString());
  return message;
}

// Clears only the failure; the sink and the manager pointer stay set.
void VEZTeskErrorHandler::ResetError() { failure_ = VEZTeskFailure{}; }

void VEZTeskErrorHandler::SetErrorCode(ULONG code, UCHAR level) {
  // Starting from a fresh record keeps the file name, cause or kind of an earlier file error from
  // lingering behind the new type.
  failure_ = VEZTeskFailure{};
  failure_.type = generalError;
  failure_.code = code;
  failure_.level = level;
}

void VEZTeskErrorHandler::SetMfcFileException(CFileException* exception, SHORT kind, LONG value,
                                              UCHAR level) {
  VEZTeskFailure failure;
  failure.type = fileError;
  failure.level = level;
  failure.kind = kind;
  failure.value = value;
  // Without an exception the record is still a file error, with cause, osError and fileName at
  // their defaults.
  if (exception) {
    failure.cause = exception->m_cause;
    failure.osError = exception->m_lOsError;
    failure.fileName = exception->m_strFileName;
  }
  failure_ = std::move(failure);
}

// The exception is not read, so only the type and the level are kept.
void VEZTeskErrorHandler::SetMfcMemException(CException* /*exception*/, UCHAR level) {
  failure_ = VEZTeskFailure{};
  failure_.type = memoryError;
  failure_.level = level;
}

void VEZTeskErrorHandler::SetEsException(ULONG code, UCHAR level) {
  failure_ = VEZTeskFailure{};
  failure_.type = esError;
  failure_.code = code;
  failure_.level = level;
}

// Only the address is kept. The defaulted destructor does not delete the manager, so its lifetime
// is up to the caller.
void VEZTeskErrorHandler::SetTeskManagerAddr(GCDataTeskerManager* manager) { manager_ = manager; }

GCDataTeskerManager* VEZTeskErrorHandler::GetTeskManagerAddr() { return manager_; }

void VEZTeskErrorHandler::ShowTeskErrorMessage() {
  const CString message = GetErrorMessage();
  // With no failure text the sink is not called, which avoids printing a blank line.
  if (!message.IsEmpty()) ShowMessage(message);
}

void VEZTeskErrorHandler::ShowMessage(const char* text) {
  // Null becomes an empty string because the default sink hands the text to fprintf's %s, which
  // must not get null.
  if (sink_) sink_(text ? text : "");
}

CString VEZTeskErrorHandler::GetTeskErrorMessage() {
  if (failure_.type == generalError) return CString(dtesk::host::ErrorCodeMessage(failure_.code));
  if (failure_.type == esError) {
    CString message;
    message.Format("Engineering-system error %lu.", static_cast<unsigned long>(failure_.code));
    return message;
  }
  return CString();
}

CString VEZTeskErrorHandler::GetErrorMessage() {
  switch (failure_.type) {
    case fileError:
    case memoryError:
      return GetMfcErrorMessage();
    case generalError:
    case esError:
      return GetTeskErrorMessage();
    default:
      return CString();
  }
}

BOOL VEZTeskErrorHandler::IsFileError() { return failure_.type == fileError; }
BOOL VEZTeskErrorHandler::IsMemoryError() { return failure_.type == memoryError; }
BOOL VEZTeskErrorHandler::IsESError() { return failure_.type == esError; }
// The type is tested along with the code, since a general error may carry the same number.
BOOL VEZTeskErrorHandler::IsRPasswordError() {
  return failure_.type == esError && failure_.code == esPasswordError;
}
BOOL VEZTeskErrorHandler::IsESKeywordError() {
  return failure_.type == esError && failure_.code == esKeywordError;
}
BOOL VEZTeskErrorHandler::IsGeneralError() { return failure_.type == generalError; }
BOOL VEZTeskErrorHandler::IsShareDBError() {
  return failure_.type == esError && failure_.code == esShareDBError;
}
LONG VEZTeskErrorHandler::GetErrorType() { return failure_.type; }

void VEZTeskErrorHandler::SetMessageSink(MessageSink sink) {
  // An empty sink brings back standard error, so messages are not silently dropped.
  sink_ = sink ? std::move(sink) : MessageSink(WriteToStandardError);
}
