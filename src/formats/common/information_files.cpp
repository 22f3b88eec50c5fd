/*
 * Reads the leading bytes of a file, through a per-thread list of earlier answers that is used
 * only while the scope count is above zero. A failed open is kept like a success, and callers get
 * copies.
 */
#include "formats/common/information_files.h"

#include <string>
#include <utility>

#include "dtesk/file.h"

namespace dtesk::common {
namespace {

struct Kept {
  std::string path;
  UINT size;
  InformationFileRead read;
};

struct ReadOnce {
  int scopes = 0;
  std::vector<Kept> kept;  // a directory's few files: searched in order
};

thread_local ReadOnce readOnce;

InformationFileRead ReadNow(const char* path, UINT size) {
  InformationFileRead read;
  CFile file;
  CFileException failure;
  if (!file.Open(path, CFile::modeRead, &failure)) {
    read.cause = failure.m_cause;
    read.osError = failure.m_lOsError;
    read.fileName = failure.m_strFileName;
    return read;
  }
  read.opened = true;
  read.bytes.resize(size);
  // Cuts the buffer to what was read: a 40-byte file asked for 128 bytes leaves 40.
  read.bytes.resize(file.Read(read.bytes.data(), size));
  file.Close();
  return read;
}

}  // namespace

InformationFileRead ReadInformationFile(const char* path, UINT size) {
  if (readOnce.scopes == 0) return ReadNow(path, size);
  for (const Kept& kept : readOnce.kept) {
    // Size is part of the key, so an answer for 64 bytes never serves a request for 128.
    if (kept.size == size && kept.path == path) return kept.read;
  }
  InformationFileRead read = ReadNow(path, size);
  readOnce.kept.push_back({path, size, read});
  return read;
}

InformationFilesReadOnce::InformationFilesReadOnce() { ++readOnce.scopes; }

InformationFilesReadOnce::~InformationFilesReadOnce() {
  if (--readOnce.scopes == 0) readOnce.kept.clear();
}

void InformationFileRemoved() { readOnce.kept.clear(); }

}  // namespace dtesk::common
