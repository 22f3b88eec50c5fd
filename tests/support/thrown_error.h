#pragma once

#include "dtesk/file.h"

namespace dtesk::test {

// Runs `call`; the OS error of the CFileException* it throws (deleted here), 0 when it throws
// nothing.
template <typename Call>
LONG ThrownError(Call call) {
  try {
    call();
  } catch (CFileException* e) {
    const LONG error = e->m_lOsError;
    e->Delete();
    return error;
  }
  return 0;
}

}  // namespace dtesk::test
