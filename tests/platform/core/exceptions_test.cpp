/*
 * Checks the file exception: how OS error numbers map to causes, and how an exception is thrown,
 * read and released. ThrowOsError throws a pointer to a heap object that carries the mapped cause,
 * the original number and the file name. The catcher owns that object and ends its use with
 * Delete.
 */
#include "dtesk/exceptions.h"

#include <gtest/gtest.h>

#include <string>

#include "dtesk/last_error.h"

namespace {

TEST(CFileExceptionTest, OsErrorToExceptionMapsLikeMfc) {
  struct Case {
    LONG osError;
    int cause;
  };
  // Several numbers share a cause, so the mapping cannot be reversed. Numbers without a cause of
  // their own, -1 among them, become genericException; 0 alone gives none.
  const Case cases[] = {
      {0, CFileException::none},
      {2, CFileException::fileNotFound},
      {6, CFileException::fileNotFound},
      {18, CFileException::fileNotFound},
      {3, CFileException::badPath},
      {15, CFileException::badPath},
      {17, CFileException::badPath},
      {123, CFileException::badPath},
      {206, CFileException::badPath},
      {267, CFileException::badPath},
      {4, CFileException::tooManyOpenFiles},
      {5, CFileException::accessDenied},
      {19, CFileException::accessDenied},
      {80, CFileException::accessDenied},
      {183, CFileException::accessDenied},
      {16, CFileException::removeCurrentDir},
      {145, CFileException::removeCurrentDir},
      {32, CFileException::sharingViolation},
      {33, CFileException::lockViolation},
      {38, CFileException::endOfFile},
      {39, CFileException::diskFull},
      {112, CFileException::diskFull},
      {8, CFileException::genericException},
      {87, CFileException::genericException},
      {1117, CFileException::genericException},
      {1921, CFileException::genericException},
      {-1, CFileException::genericException},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CFileException::OsErrorToException(c.osError), c.cause) << "error " << c.osError;
}

TEST(CFileExceptionTest, ThrownByPointerAndDeletedByTheCatcher) {
  try {
    CFileException::ThrowOsError(ERROR_SHARING_VIOLATION, "C:\\A\\B.DAT");
  } catch (CFileException* e) {
    EXPECT_EQ(e->m_cause, CFileException::sharingViolation);
    // The original number is kept beside the cause, because sharingViolation by itself no longer
    // tells which error it came from.
    EXPECT_EQ(e->m_lOsError, 32);
    EXPECT_EQ(e->m_strFileName, "C:\\A\\B.DAT");
    char message[256];
    EXPECT_TRUE(e->GetErrorMessage(message, sizeof message));
    EXPECT_NE(std::string(message).find("C:\\A\\B.DAT"), std::string::npos);
    // Four bytes hold three characters and the terminator. A message that does not fit is cut, and
    // the call still reports success.
    char tiny[4];
    EXPECT_TRUE(e->GetErrorMessage(tiny, sizeof tiny));
    EXPECT_EQ(std::string(tiny).size(), 3u);
    // Comes last, as the object must not be read after it.
    e->Delete();  // leak-checked under the sanitizers
  }
  // A stack exception, as CFile::Open fills one, is not freed by Delete.
  CFileException onStack;
  // A new exception has the cause none but the OS error -1, so 0 is not its mark for "no error
  // yet".
  EXPECT_EQ(onStack.m_cause, CFileException::none);
  EXPECT_EQ(onStack.m_lOsError, -1);
}

}  // namespace
