/*
 * Passes each failure to the error handler at one shared level. An operating-system error is first
 * wrapped in a file exception, so it takes the same route as a caught one.
 */
#include "interface/reporting.h"

namespace dtesk::reporting {

void RecordCode(VEZTeskErrorHandler& handler, ULONG code) { handler.SetErrorCode(code, kLevel); }

void RecordFileFailure(VEZTeskErrorHandler& handler, CFileException& exception, SHORT kind) {
  handler.SetMfcFileException(&exception, kind, kFileFailureValue, kLevel);
}

void RecordOsFailure(VEZTeskErrorHandler& handler, LONG osError, const char* fileName, SHORT kind) {
  CFileException exception(CFileException::OsErrorToException(osError), osError, fileName);
  RecordFileFailure(handler, exception, kind);
}

void RecordMemoryExhaustion(VEZTeskErrorHandler& handler) {
  // FALSE turns automatic deletion off, as this object lives on the stack.
  CMemoryException exception(FALSE);
  handler.SetMfcMemException(&exception, kLevel);
}

}  // namespace dtesk::reporting
