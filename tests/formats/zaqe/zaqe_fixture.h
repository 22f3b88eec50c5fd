#pragma once

// A ZAQE handler over a fresh tree mapped to T:, and the calls the tests make on it.

#include <gtest/gtest.h>

#include <string>

#include "dtesk/manager.h"
#include "dtesk/zaqe_file_handler.h"
#include "formats/zaqe/config_image.h"
#include "platform/platform.h"
#include "support/temp_tree.h"

namespace dtesk::test {

// Every output of one classification; the strings start as "?" so that an output left alone shows.
struct Attributes {
  BOOL result = FALSE;
  LONG pathKind = -1;
  CTime modifiedTime;
  CString path;
  CString leafName = "?";
  USHORT cpuType = 0xFFFF;
  CString cpuName = "?";
  CString projectName;
  CString subProjectName = "?";
  CString projectTitle = "?";
  CString subProjectTitle = "?";
  CString extraText = "?";
};

class ZaqeTest : public ::testing::Test {
 protected:
  // Destroyed last: the tests may make a directory of the tree current.
  platform::SavedCurrentDirectory savedDirectory;
  TempTree tree;
  VEZTeskZAQEFileHandler handler;

  // The handler as the host holds it: CreateProjectDir is reached through the virtual table.
  VEZTeskRawFileHandler_Abstruct& Host() { return handler; }

  // `withTime` false: the classification is asked for no time (modifiedTime stays as it was).
  Attributes Roughly(const std::string& path, SHORT strict, const char* projectName = "",
                     bool withTime = true) {
    Attributes a;
    a.path = path.c_str();
    a.projectName = projectName;
    a.result = handler.GetProjectAttrRoughly(
        &a.path, &a.pathKind, withTime ? &a.modifiedTime : nullptr, &a.leafName, &a.cpuType,
        &a.cpuName, &a.projectName, &a.subProjectName, &a.projectTitle, &a.subProjectTitle, strict,
        &a.extraText);
    return a;
  }

  Attributes Exact(const std::string& path, bool withTime = true) {
    Attributes a;
    a.path = path.c_str();
    a.result = handler.GetProjectAttr(&a.path, &a.pathKind, withTime ? &a.modifiedTime : nullptr,
                                      &a.leafName, &a.cpuType, &a.cpuName, &a.projectName,
                                      &a.subProjectName, &a.projectTitle, &a.subProjectTitle,
                                      &a.extraText);
    return a;
  }

  BOOL Create(CString* path, const char* name, LONG type, ZaqePrjInf* info) {
    CString newName = name;
    return Host().CreateProjectDir(path, &newName, type, info);
  }

  ULONG LastCode() { return handler.GetLastDTeskErrorCode(); }

  // A sub-project's "ZAQE.CNF" naming the controller by these fields.
  static std::string SubProjectCnf(const char* pcName, const char* pcFlag, const char* exName,
                                   const char* title = "Sub", const char* title2 = "") {
    return zaqe::ComposeSubProjectCnf({pcName, pcFlag, exName}, title, title2);
  }
};

}  // namespace dtesk::test
