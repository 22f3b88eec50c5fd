#include "dtesk/error_handler.h"

#include <cstdio>

#include "dtesk/messages.h"

namespace {

void WriteToStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

constexpr ULONG kCompositeTypeShift = 24;
constexpr ULONG kCompositeValueMask = 0xFFFFFF;

}  // namespace

VEZTeskErrorHandler::VEZTeskErrorHandler() : m_sink(WriteToStandardError) {}

VEZTeskErrorHandler::VEZTeskErrorHandler(const VEZTeskErrorHandler& other) = default;

VEZTeskErrorHandler& VEZTeskErrorHandler::operator=(const VEZTeskErrorHandler& other) = default;

VEZTeskErrorHandler::~VEZTeskErrorHandler() = default;

ULONG VEZTeskErrorHandler::GetLastCompositeErrorCode() {
  if (m_failure.type == noError) return 0;
  const ULONG value = m_failure.type == fileError ? static_cast<ULONG>(m_failure.cause)
                                                  : m_failure.code;
  return (static_cast<ULONG>(m_failure.type) << kCompositeTypeShift) | (value & kCompositeValueMask);
}

ULONG VEZTeskErrorHandler::GetLastDTeskErrorCode() {
  return m_failure.type == generalError ? m_failure.code : 0;
}

BOOL VEZTeskErrorHandler::GetCorrFileErrorInfo(int* cause, LONG* osError, CString* fileName,
                                               SHORT* kind, LONG* value, UCHAR* level) {
  if (m_failure.type != fileError) return FALSE;
  if (cause) *cause = m_failure.cause;
  if (osError) *osError = m_failure.osError;
  if (fileName) *fileName = m_failure.fileName;
  if (kind) *kind = m_failure.kind;
  if (value) *value = m_failure.value;
  if (level) *level = m_failure.level;
  return TRUE;
}

ULONG VEZTeskErrorHandler::GetCorrESError() {
  return m_failure.type == esError ? m_failure.code : 0;
}

BOOL VEZTeskErrorHandler::_GetCorrESError(ULONG* code, UCHAR* level) {
  if (m_failure.type != esError) return FALSE;
  if (code) *code = m_failure.code;
  if (level) *level = m_failure.level;
  return TRUE;
}

CString VEZTeskErrorHandler::GetMfcErrorMessage() {
  if (m_failure.type == memoryError) return CString(dtesk::host::MemoryErrorMessage());
  if (m_failure.type != fileError) return CString();
  // The Windows error code says more than the cause it maps to (error 183 and error 5 share one).
  const char* osMessage = dtesk::host::OsErrorMessage(m_failure.osError);
  CString message(osMessage != nullptr ? osMessage : dtesk::host::FileCauseMessage(m_failure.cause));
  if (m_failure.osError != -1) message.AppendFormat(" (system error %d)", static_cast<int>(m_failure.osError));
  if (!m_failure.fileName.IsEmpty()) message.AppendFormat(": %s", m_failure.fileName.GetString());
  return message;
}

void VEZTeskErrorHandler::ResetError() { m_failure = VEZTeskFailure{}; }

void VEZTeskErrorHandler::SetErrorCode(ULONG code, UCHAR level) {
  m_failure = VEZTeskFailure{};
  m_failure.type = generalError;
  m_failure.code = code;
  m_failure.level = level;
}

void VEZTeskErrorHandler::SetMfcFileException(CFileException* exception, SHORT kind, LONG value,
                                              UCHAR level) {
  VEZTeskFailure failure;
  failure.type = fileError;
  failure.level = level;
  failure.kind = kind;
  failure.value = value;
  if (exception) {
    failure.cause = exception->m_cause;
    failure.osError = exception->m_lOsError;
    failure.fileName = exception->m_strFileName;
  }
  m_failure = std::move(failure);
}

void VEZTeskErrorHandler::SetMfcMemException(CException* /*exception*/, UCHAR level) {
  m_failure = VEZTeskFailure{};
  m_failure.type = memoryError;
  m_failure.level = level;
}

void VEZTeskErrorHandler::SetEsException(ULONG code, UCHAR level) {
  m_failure = VEZTeskFailure{};
  m_failure.type = esError;
  m_failure.code = code;
  m_failure.level = level;
}

void VEZTeskErrorHandler::SetTeskManagerAddr(GCDataTeskerManager* manager) { m_manager = manager; }

GCDataTeskerManager* VEZTeskErrorHandler::GetTeskManagerAddr() { return m_manager; }

void VEZTeskErrorHandler::ShowTeskErrorMessage() {
  const CString message = GetErrorMessage();
  if (!message.IsEmpty()) ShowMessage(message);
}

void VEZTeskErrorHandler::ShowMessage(const char* text) {
  if (m_sink) m_sink(text ? text : "");
}

CString VEZTeskErrorHandler::GetTeskErrorMessage() {
  if (m_failure.type == generalError) return CString(dtesk::host::ErrorCodeMessage(m_failure.code));
  if (m_failure.type == esError) {
    CString message;
    message.Format("Engineering-system error %lu.", static_cast<unsigned long>(m_failure.code));
    return message;
  }
  return CString();
}

CString VEZTeskErrorHandler::GetErrorMessage() {
  switch (m_failure.type) {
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

BOOL VEZTeskErrorHandler::IsFileError() { return m_failure.type == fileError; }
BOOL VEZTeskErrorHandler::IsMemoryError() { return m_failure.type == memoryError; }
BOOL VEZTeskErrorHandler::IsESError() { return m_failure.type == esError; }
BOOL VEZTeskErrorHandler::IsRPasswordError() {
  return m_failure.type == esError && m_failure.code == esPasswordError;
}
BOOL VEZTeskErrorHandler::IsESKeywordError() {
  return m_failure.type == esError && m_failure.code == esKeywordError;
}
BOOL VEZTeskErrorHandler::IsGeneralError() { return m_failure.type == generalError; }
BOOL VEZTeskErrorHandler::IsShareDBError() {
  return m_failure.type == esError && m_failure.code == esShareDBError;
}
LONG VEZTeskErrorHandler::GetErrorType() { return m_failure.type; }

void VEZTeskErrorHandler::SetMessageSink(MessageSink sink) {
  m_sink = sink ? std::move(sink) : MessageSink(WriteToStandardError);
}
