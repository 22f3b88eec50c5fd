#pragma once

// The first bytes of the information files that describe projects ("ZAQE.CNF", "ZAQR.DAT" ...),
// read by the classifications. A classification asked twice of one directory (the exact form, then
// the lenient one where the first found no project) reads the same files again; inside an
// InformationFilesReadOnce scope it is given what the first read found instead.

#include <vector>

#include "dtesk/cstring.h"
#include "dtesk/exceptions.h"
#include "dtesk/types.h"

namespace dtesk::common {

// What opening a file for reading (CFile::modeRead) and one read of its first bytes gave.
struct InformationFileRead {
  bool opened = false;
  // Not opened: what the open reported (cause fileNotFound for a file that does not exist).
  int cause = CFileException::none;
  LONG osError = 0;
  CString fileName;
  // Opened: what the read gave, at most the size asked.
  std::vector<unsigned char> bytes;

  // The open's failure, as CFile::Open filled it in.
  CFileException Failure() const { return CFileException(cause, osError, fileName); }
};

// Opens the file at `path` for reading and reads up to `size` bytes from its start. A read that
// fails throws as CFile::Read does. Inside an InformationFilesReadOnce scope of this thread, the
// same path asked again for the same size gets the first answer (a failed read is not kept).
InformationFileRead ReadInformationFile(const char* path, UINT size);

// While one lives, this thread reads each information file once (see above): for one operation
// over one directory, whose steps all answer as of its start. Scopes nest; what was read is
// forgotten when the outermost one ends, and at once when a file is removed meanwhile
// (InformationFileRemoved).
class InformationFilesReadOnce {
 public:
  InformationFilesReadOnce();
  ~InformationFilesReadOnce();
  InformationFilesReadOnce(const InformationFilesReadOnce&) = delete;
  InformationFilesReadOnce& operator=(const InformationFilesReadOnce&) = delete;
};

// Told by a reader that removes an information file: nothing read before is given again.
void InformationFileRemoved();

}  // namespace dtesk::common
