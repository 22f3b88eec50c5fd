// A second process for the sharing tests: maps a drive, then opens, holds or removes a file through
// the file layer and reports the Windows error as its exit status.
//
//   fs_share_probe T /tmp/dtesk-x open   'T:\s.dat' 16   -> exit status: the error of the open
//   fs_share_probe T /tmp/dtesk-x remove 'T:\s.dat'      -> exit status: the error of the remove
//   fs_share_probe T /tmp/dtesk-x hold   'T:\s.dat' 16   -> prints "ready" (or "failed N" and exits
//                                                            N), then holds the file until stdin
//                                                            ends

#include <cstdio>
#include <cstdlib>
#include <string>

#include "dtesk/drive_map.h"
#include "dtesk/file.h"
#include "dtesk/last_error.h"

int main(int argc, char** argv) {
  if (argc < 5) return 100;
  const std::string mode = argv[3];
  const char* path = argv[4];
  const UINT flags = argc > 5 ? static_cast<UINT>(std::strtoul(argv[5], nullptr, 0)) : 0;
  if (!dtesk::platform::MapDrive(argv[1][0], argv[2])) return 101;
  if (mode == "remove") {
    try {
      CFile::Remove(path);
    } catch (CFileException* e) {
      const int error = static_cast<int>(e->m_lOsError);
      e->Delete();
      return error;
    }
    return 0;
  }
  CFile file;
  CFileException error;
  const bool opened = file.Open(path, flags, &error) != 0;
  if (mode == "open") return opened ? 0 : static_cast<int>(error.m_lOsError);
  if (!opened) {
    std::printf("failed %ld\n", static_cast<long>(error.m_lOsError));
    return static_cast<int>(error.m_lOsError);
  }
  std::printf("ready\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
