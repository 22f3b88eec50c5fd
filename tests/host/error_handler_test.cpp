/*
 * Checks how the error handler keeps one failure at a time and how failures are turned into text.
 * Each Set call replaces the whole record, and the type queries, codes, file details and messages
 * answer from it until ResetError clears it. The message tests check that the sentences differ
 * from each other and which of them opens the text of a file failure.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "dtesk/error_handler.h"
#include "dtesk/last_error.h"
#include "dtesk/messages.h"

namespace {

TEST(ErrorHandler, KeepsTheLastFailureUntilTheNextOne) {
  VEZTeskErrorHandler handler;
  EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::noError);
  EXPECT_EQ(handler.GetLastCompositeErrorCode(), 0u);

  handler.SetErrorCode(515, 5);
  EXPECT_TRUE(handler.IsGeneralError());
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 515u);
  EXPECT_EQ(handler.LastFailure().level, 5);
  // The composite code holds the error type in its top byte and the detail below it: type 1 with
  // code 515 (0x203) gives 0x01000203.
  EXPECT_EQ(handler.GetLastCompositeErrorCode(), (1u << 24) | 515u);

  // A null exception is accepted. A memory failure has no code of its own, so the 515 recorded
  // before must not show through and the code reads 0.
  handler.SetMfcMemException(nullptr, 5);
  EXPECT_TRUE(handler.IsMemoryError());
  EXPECT_FALSE(handler.IsGeneralError());
  EXPECT_EQ(handler.GetLastDTeskErrorCode(), 0u);

  handler.SetEsException(VEZTeskErrorHandler::esKeywordError, 3);
  EXPECT_TRUE(handler.IsESError());
  EXPECT_TRUE(handler.IsESKeywordError());
  EXPECT_FALSE(handler.IsRPasswordError());
  EXPECT_EQ(handler.GetCorrESError(), VEZTeskErrorHandler::esKeywordError);

  handler.ResetError();
  EXPECT_EQ(handler.GetErrorType(), VEZTeskErrorHandler::noError);
  EXPECT_TRUE(handler.GetErrorMessage().IsEmpty());
}

TEST(ErrorHandler, AFileFailureIsCopiedOutOfItsException) {
  VEZTeskErrorHandler handler;
  {
    // The exception is gone at the end of this block, before the first query. The handler has to
    // hold copies, file name included, since a kept pointer would dangle.
    CFileException exception(CFileException::sharingViolation, 32, "T:\\P\\a.bin");
    handler.SetMfcFileException(&exception, 93, 1, 5);
  }
  int cause = 0;
  LONG osError = 0;
  CString fileName;
  SHORT kind = 0;
  LONG value = 0;
  UCHAR level = 0;
  ASSERT_TRUE(handler.GetCorrFileErrorInfo(&cause, &osError, &fileName, &kind, &value, &level));
  EXPECT_EQ(cause, CFileException::sharingViolation);
  EXPECT_EQ(osError, 32);
  EXPECT_EQ(fileName, "T:\\P\\a.bin");
  EXPECT_EQ(kind, 93);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(level, 5);
  EXPECT_TRUE(handler.IsFileError());
  // For a file failure the type is 2 and the low part is the cause, not the Windows error:
  // sharingViolation is 11, so the result is 0x0200000B although the Windows error is 32.
  EXPECT_EQ(handler.GetLastCompositeErrorCode(), (2u << 24) | 11u);
  EXPECT_EQ(handler.GetErrorMessage(), handler.GetMfcErrorMessage());
  EXPECT_NE(handler.GetErrorMessage().Find("T:\\P\\a.bin"), -1);
  EXPECT_NE(handler.GetErrorMessage().Find("32"), -1);

  // Copied while the file failure is still recorded; the next SetErrorCode replaces it in the
  // original.
  VEZTeskErrorHandler copy(handler);
  EXPECT_EQ(copy.LastFailure().fileName, "T:\\P\\a.bin");
  handler.SetErrorCode(2, 5);
  // The refusal comes from the recorded type, which is now a general error. Null pointers alone do
  // not cause it, as callers may pass null for details they do not want.
  EXPECT_FALSE(handler.GetCorrFileErrorInfo(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(ErrorHandler, ShowMessageWritesToTheSink) {
  VEZTeskErrorHandler handler;
  std::vector<std::string> shown;
  // The sink stores its own copy of each text, and it refers to the local vector, so nothing may
  // be shown once that vector is gone.
  handler.SetMessageSink([&](const char* text) { shown.emplace_back(text); });
  handler.ShowMessage("hello");
  handler.ShowTeskErrorMessage();  // nothing recorded: nothing shown
  handler.SetErrorCode(1039, 5);
  handler.ShowTeskErrorMessage();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "hello");
  EXPECT_EQ(shown[1], dtesk::host::ErrorCodeMessage(1039));
}

TEST(Messages, EveryRecordedCodeAndEveryCauseHasItsOwnSentence) {
  // A code without a sentence gets this fallback text. A listed code that lost its sentence would
  // return the same text and fail the comparison below.
  const std::string unknown = dtesk::host::ErrorCodeMessage(0xFFFFFF);
  std::set<std::string> seen;
  for (ULONG code : {1u, 2u, 259u, 261u, 262u, 513u, 515u, 516u, 517u, 518u, 1039u}) {
    const std::string text = dtesk::host::ErrorCodeMessage(code);
    EXPECT_NE(text, unknown) << code;
    EXPECT_TRUE(seen.insert(text).second) << code;
  }
  std::set<std::string> causes;
  // Walks the causes by number, which relies on the enumeration having no gaps between none and
  // endOfFile.
  for (int cause = CFileException::none; cause <= CFileException::endOfFile; ++cause) {
    EXPECT_TRUE(causes.insert(dtesk::host::FileCauseMessage(cause)).second) << cause;
  }
  // A cause outside the enumeration is explained like genericException, so this function still
  // gives a text where OsErrorMessage gives null.
  EXPECT_STREQ(dtesk::host::FileCauseMessage(99),
               dtesk::host::FileCauseMessage(CFileException::genericException));
}

TEST(Messages, EveryWindowsErrorOfTheLayerHasItsOwnSentence) {
  std::set<std::string> seen;
  for (DWORD code : {ERROR_INVALID_FUNCTION,  ERROR_FILE_NOT_FOUND,
                     ERROR_PATH_NOT_FOUND,    ERROR_TOO_MANY_OPEN_FILES,
                     ERROR_ACCESS_DENIED,     ERROR_INVALID_HANDLE,
                     ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY,
                     ERROR_INVALID_DRIVE,     ERROR_CURRENT_DIRECTORY,
                     ERROR_NOT_SAME_DEVICE,   ERROR_NO_MORE_FILES,
                     ERROR_WRITE_PROTECT,     ERROR_SEEK,
                     ERROR_WRITE_FAULT,       ERROR_READ_FAULT,
                     ERROR_GEN_FAILURE,       ERROR_SHARING_VIOLATION,
                     ERROR_LOCK_VIOLATION,    ERROR_HANDLE_EOF,
                     ERROR_HANDLE_DISK_FULL,  ERROR_NOT_SUPPORTED,
                     ERROR_BAD_NETPATH,       ERROR_NETWORK_ACCESS_DENIED,
                     ERROR_BAD_NET_NAME,      ERROR_FILE_EXISTS,
                     ERROR_CANNOT_MAKE,       ERROR_INVALID_PARAMETER,
                     ERROR_DISK_FULL,         ERROR_INSUFFICIENT_BUFFER,
                     ERROR_INVALID_NAME,      ERROR_NEGATIVE_SEEK,
                     ERROR_DIR_NOT_EMPTY,     ERROR_NOT_LOCKED,
                     ERROR_BAD_PATHNAME,      ERROR_BUSY,
                     ERROR_ALREADY_EXISTS,    ERROR_FILENAME_EXCED_RANGE,
                     ERROR_FILE_TOO_LARGE,    ERROR_DIRECTORY,
                     ERROR_IO_DEVICE,         ERROR_CANT_RESOLVE_FILENAME}) {
    const char* text = dtesk::host::OsErrorMessage(static_cast<LONG>(code));
    // Has to stop the test here: inserting a null pointer would build a std::string from it, which
    // is undefined.
    ASSERT_NE(text, nullptr) << code;
    EXPECT_TRUE(seen.insert(text).second) << code;
  }
  // Null, not a fallback sentence, marks an unknown Windows error; the file message then turns to
  // the cause.
  EXPECT_EQ(dtesk::host::OsErrorMessage(99999), nullptr);
}

TEST(Messages, AFileFailureIsExplainedByItsWindowsErrorBeforeItsCause) {
  struct Case {
    int cause;
    LONG osError;
    std::string expected;
  };
  const Case cases[] = {
      // 183 and 5 share the cause accessDenied; each keeps its own sentence.
      {CFileException::accessDenied, 183, dtesk::host::OsErrorMessage(183)},
      {CFileException::accessDenied, 5, dtesk::host::OsErrorMessage(5)},
      // No Windows error, or one the layer never produces: the cause explains it.
      {CFileException::badPath, -1, dtesk::host::FileCauseMessage(CFileException::badPath)},
      {CFileException::hardIO, 99999, dtesk::host::FileCauseMessage(CFileException::hardIO)},
  };
  for (const Case& c : cases) {
    VEZTeskErrorHandler handler;
    CFileException exception(c.cause, c.osError, "T:\\P");
    handler.SetMfcFileException(&exception, 0, 1, 5);
    const std::string message = handler.GetErrorMessage().GetString();
    // rfind with position 0 matches at the very start or not at all, so this is a prefix test. The
    // expected sentence must come first, and whatever follows it, such as the path, is left open.
    EXPECT_EQ(message.rfind(c.expected, 0), 0u) << c.osError << ": " << message;
  }
}

}  // namespace
