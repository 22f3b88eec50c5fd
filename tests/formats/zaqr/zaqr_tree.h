#pragma once

// Building ZAQR trees for the tests: information files written as the handler writes them.

#include <string>
#include <vector>

#include "dtesk/zaqr_file_handler.h"
#include "formats/zaqr/information_file.h"
#include "platform/platform.h"
#include "support/temp_tree.h"

namespace dtesk::zaqr::test {

inline std::string ProjectFile(const char* title) {
  const ZaqrPrjInf info{1, title, "", 0};
  const std::vector<BYTE> image = InformationFileImage(info, 0, "");
  return std::string(image.begin(), image.end());
}

// "ZAQ.DAT" holding this file CPU code and model name.
inline std::string SubProjectFile(const char* title, WORD fileCode, const char* cpuName = "") {
  const ZaqrPrjInf info{2, title, "", 0};
  const std::vector<BYTE> image = InformationFileImage(info, fileCode, cpuName);
  return std::string(image.begin(), image.end());
}

// Everything the attribute operations give back.
struct Attributes {
  CString path;
  LONG pathKind = -1;
  CTime modifiedTime;
  CString leafName;
  USHORT cpuType = 0xFFFF;
  CString cpuName = "stale";
  CString projectName;
  CString subProjectName = "stale";
  CString projectTitle = "stale";
  CString subProjectTitle = "stale";
  BOOL result = -1;
};

// `withTime` false: the classification is asked for no time (modifiedTime stays as it was).
inline Attributes Exact(VEZTeskZAQRFileHandler& handler, const std::string& path,
                        bool withTime = true) {
  Attributes a;
  a.path = path.c_str();
  a.result = handler.GetProjectAttr(
      &a.path, &a.pathKind, withTime ? &a.modifiedTime : nullptr, &a.leafName, &a.cpuType,
      &a.cpuName, &a.projectName, &a.subProjectName, &a.projectTitle, &a.subProjectTitle, nullptr);
  return a;
}

inline Attributes Lenient(VEZTeskZAQRFileHandler& handler, const std::string& path,
                          const char* projectName = "", bool withTime = true) {
  Attributes a;
  a.path = path.c_str();
  a.projectName = projectName;
  a.result = handler.GetProjectAttrRoughly(
      &a.path, &a.pathKind, withTime ? &a.modifiedTime : nullptr, &a.leafName, &a.cpuType,
      &a.cpuName, &a.projectName, &a.subProjectName, &a.projectTitle, &a.subProjectTitle, 0,
      nullptr);
  return a;
}

}  // namespace dtesk::zaqr::test
