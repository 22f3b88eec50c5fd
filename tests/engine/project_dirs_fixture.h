#pragma once

// A handler of the test table over a fresh tree, with a project wildcard table and the directory
// operations the project-directory tests call.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/test_handler.h"
#include "support/temp_tree.h"

namespace dtesk::test {
namespace {

using Names = std::vector<std::string>;

// A project: a required database, a file named after the project, a scratch file that is never
// copied, a required level "\Res" with a nested "\Deep", and an optional level "\Kuz".
const S_PrjFileWild kWildcards[] = {
    {nullptr, "ProjectDB.mdb", 0, 0, 1},
    {nullptr, ".cfg", 1, 0, 0},
    {nullptr, "scratch.tmp", 0, 1, 0},
    {"\\Res", "", 0, 0, 1},
    {nullptr, "*.vuf", 0, 0, 0},
    {"\\Deep", "", 0, 0, 0},
    {nullptr, "*.*", 0, 0, 0},
    {"\\Deep", ";", 0, 0, 0},
    {"\\Res", ";", 0, 0, 0},
    {"\\Kuz", "", 0, 0, 0},
    {nullptr, "*.kuz", 0, 0, 1},
    {"\\Kuz", ";", 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0},
};

class ProjectDirs : public ::testing::Test {
 protected:
  void MakeProject(const std::string& dir, bool withKuz = true) {
    tree.WriteFile(dir + "/ProjectDB.mdb", "db");
    tree.WriteFile(dir + "/" + dir.substr(dir.rfind('/') + 1) + ".cfg", "cfg");
    tree.WriteFile(dir + "/scratch.tmp", "tmp");
    tree.WriteFile(dir + "/Res/param.vuf", "vuf");
    tree.WriteFile(dir + "/Res/Deep/any.bin", "bin");
    if (withKuz) tree.WriteFile(dir + "/Kuz/a.kuz", "kuz");
  }

  int Clear(const std::string& dir, LONG scope, LONG depth) {
    CString path(tree.Win(dir));
    const S_PrjFileWild* walk = kWildcards;
    return handler.ClearProjectDir(&path, scope, depth, &walk);
  }
  int DeleteDir(const std::string& dir, LONG scope, LONG depth) {
    CString path(tree.Win(dir));
    const S_PrjFileWild* walk = kWildcards;
    return handler.DeleteProjectDir(&path, scope, depth, &walk);
  }
  int Copy(const std::string& from, const std::string& to, LONG scope, LONG depth) {
    CString source(tree.Win(from));
    CString target(tree.Win(to));
    const S_PrjFileWild* walk = kWildcards;
    return handler.CopyProjectDir(&source, &target, scope, depth, &walk);
  }

  TempTree tree;
  TestHandler handler;
};

}  // namespace
}  // namespace dtesk::test
