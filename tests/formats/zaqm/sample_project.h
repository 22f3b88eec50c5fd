#pragma once

// A small ZAQM project in a temporary tree: every level of the layout with a few files each, built
// with plain POSIX calls so that the handler under test sees it as a user's tree.

#include <string>
#include <string_view>

#include "support/temp_tree.h"

namespace dtesk::test {

struct ZaqmProjectParts {
  bool withKuz = true;
  bool withDatabase = true;  // "ProjectDB.mdb"
};

inline void BuildZaqmProject(const TempTree& tree, std::string_view project,
                             ZaqmProjectParts parts = {}) {
  const std::string root(project);
  const auto file = [&](std::string_view relative, std::string_view content) {
    tree.WriteFile(root + "/" + std::string(relative), content);
  };
  file("ZaqmDupFile", "duplicate marker");
  file("ZAQM.SOM", "som");
  file("Project.INF", "info");
  if (parts.withDatabase) file("ProjectDB.mdb", "database");
  if (parts.withKuz) {
    file("Kuz/Zaqm.xiz", "xiz");
    file("Kuz/01.kuz", "kuz one");
  }
  file("Resource/param.vuf", "parameters");
  file("Resource/iparam.vuf", "initial parameters");
  file("Resource/Pou/Body/main.haj", "(* main cycle *)\r\nbody of main\n");
  file("Resource/Pou/Body/Sub1.jaz", "sub one");
  file("Resource/Others/autoexec.xyj", "boot");
  file("Resource/Others/00000000.myc", "memory");
}

}  // namespace dtesk::test
