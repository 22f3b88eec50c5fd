#pragma once

// How every handler operation records a failure before it answers FALSE:
// - a condition the library detects itself:      SetErrorCode(code, 5)
// - an operating-system failure:                 SetMfcFileException(exception, kind, 1, 5)
// - memory exhaustion (std::bad_alloc here):     SetMfcMemException(exception, 5)
// The kind is the file's kind for file access and listings, 93 for the temporary copy of a
// converted file, 0 for presence, deletion, directory, header and attribute operations.
//
// Reporting() runs an operation's body and turns whatever it throws into the matching record, so
// an operation writes no catch blocks of its own.

#include <new>
#include <utility>

#include "dtesk/error_handler.h"
#include "dtesk/export.h"
#include "platform/platform.h"

namespace dtesk::reporting {

inline constexpr UCHAR kLevel = 5;
inline constexpr LONG kFileFailureValue = 1;
inline constexpr SHORT kNoKind = 0;
inline constexpr SHORT kTemporaryKind = 93;

// SetErrorCode(code, 5).
DTESK_API void RecordCode(VEZTeskErrorHandler& handler, ULONG code);

// Records an exception that a file call filled or threw.
DTESK_API void RecordFileFailure(VEZTeskErrorHandler& handler, CFileException& exception,
                                 SHORT kind);

// Records an OS error met without an exception (a search, a C run-time call): cause from the
// error, OS error = error, file name as given (may be null).
DTESK_API void RecordOsFailure(VEZTeskErrorHandler& handler, LONG osError, const char* fileName,
                               SHORT kind);

// Records memory exhaustion.
DTESK_API void RecordMemoryExhaustion(VEZTeskErrorHandler& handler);

// Runs body() and returns its result. A CFileException* thrown by it is recorded under kind and
// deleted; std::bad_alloc or a CMemoryException* is recorded as memory exhaustion; FALSE then.
template <class Body>
int Reporting(VEZTeskErrorHandler& handler, SHORT kind, Body&& body) {
  try {
    return std::forward<Body>(body)();
  } catch (CFileException* exception) {
    RecordFileFailure(handler, *exception, kind);
    exception->Delete();
  } catch (CMemoryException* exception) {
    RecordMemoryExhaustion(handler);
    exception->Delete();
  } catch (const std::bad_alloc&) {
    RecordMemoryExhaustion(handler);
  }
  return FALSE;
}

}  // namespace dtesk::reporting
