/*
 * Checks the wrapper that runs a body and turns what it throws into a record on the error handler.
 * A normal result passes through and leaves the handler without an error; a caught exception makes
 * the call return 0, and the details are read from LastFailure. RecordOsFailure makes such a
 * record directly from an error number.
 */
#include <gtest/gtest.h>

#include <new>

#include "interface/reporting.h"

namespace {

using dtesk::reporting::Reporting;

TEST(Reporting, TurnsWhatABodyThrowsIntoTheMatchingRecord) {
  VEZTeskErrorHandler handler;
  EXPECT_EQ(Reporting(handler, 7, [] { return 1; }), 1);
  EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::noError);

  // The lambda never returns, so its return type has to be written out. OS error 5 maps to
  // accessDenied, and the 7 comes back as the failure's kind.
  EXPECT_EQ(Reporting(handler, 7, []() -> int { CFileException::ThrowOsError(5, "T:\\x"); }), 0);
  const VEZTeskFailure& failure = handler.LastFailure();
  EXPECT_EQ(failure.type, VEZTeskErrorHandler::fileError);
  EXPECT_EQ(failure.cause, CFileException::accessDenied);
  EXPECT_EQ(failure.osError, 5);
  EXPECT_EQ(failure.fileName, "T:\\x");
  EXPECT_EQ(failure.kind, 7);
  EXPECT_EQ(failure.value, 1);
  EXPECT_EQ(failure.level, 5);

  EXPECT_EQ(Reporting(handler, 7, []() -> int { throw std::bad_alloc(); }), 0);
  EXPECT_TRUE(handler.IsMemoryError());
  EXPECT_EQ(handler.LastFailure().level, 5);

  // Clears the record left by bad_alloc, so that the next check proves the second kind of memory
  // exception is recorded too.
  handler.ResetError();
  EXPECT_EQ(Reporting(handler, 7, []() -> int { AfxThrowMemoryException(); }), 0);
  EXPECT_TRUE(handler.IsMemoryError());
}

TEST(Reporting, AnOsFailureTakesItsCauseFromTheError) {
  VEZTeskErrorHandler handler;
  dtesk::reporting::RecordOsFailure(handler, 123, "a\\b", 0);
  EXPECT_EQ(handler.LastFailure().cause, CFileException::badPath);
  EXPECT_EQ(handler.LastFailure().fileName, "a\\b");
  // A null file name is accepted and recorded as an empty one.
  dtesk::reporting::RecordOsFailure(handler, 3, nullptr, 0);
  EXPECT_TRUE(handler.LastFailure().fileName.IsEmpty());
}

}  // namespace
