// The scan's walk over a generated tree of ZAQR and ZAQE projects and sub-projects, ZAQKY programs
// and a stray information file, whose information files and program file hold the input: it is
// cut into a ZAQR project's "ZAQR.DAT" and its sub-project's "ZAQ.DAT", a ZAQE project's and
// sub-project's "ZAQE.CNF", the sub-project's "HOBT.CNF" and the program, and its last byte picks
// which of the optional directories the tree has. However damaged those files are, every
// directory that holds an information file of its layout is reported at a project level, and the
// walk changes no file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dtesk/format_descriptor.h"
#include "dtesk/inventory.h"
#include "dtesk/manager.h"
#include "fuzz_tree.h"

#define CHECK(condition) ((condition) ? void() : Fail(__LINE__))

namespace {

// Aborts, naming the line of the check that failed.
void Fail(int line) {
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

std::string ReadBack(const std::string& posix) {
  std::ifstream in(posix, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsAtProjectLevel(LONG path_kind) {
  return path_kind == 2 || path_kind == 3 || path_kind == 8 || path_kind == 9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dtesk::fuzz::FuzzTree tree('S');
  static GCDataTeskerManager manager;

  dtesk::fuzz::Pieces pieces(data, size);
  const std::string project_dat(pieces.Next(160));
  const std::string sub_project_dat(pieces.Next(160));
  const std::string project_cnf(pieces.Next(160));
  const std::string sub_project_cnf(pieces.Next(160));
  const std::string hobt_cnf(pieces.Next(160));
  const std::string program(pieces.Next(160));
  const unsigned shape = pieces.Byte();

  // File -> content, and the directories (format, relative path) that must be reported.
  std::map<std::string, std::string> files = {
      {"ZAQR/USR/PLANT1/ZAQR.DAT", project_dat},
      {"ZAQR/USR/PLANT1/CPU1/ZAQ.DAT", sub_project_dat},
      {"ZAQ/USR/MIXER/ZAQE.CNF", project_cnf},
      {"ZAQ/USR/MIXER/AXES/ZAQE.CNF", sub_project_cnf},
      {"ZAQ/USR/MIXER/AXES/HOBT.CNF", hobt_cnf},
      {"press/PRESS.RZT", program},
      {"oven/OVEN.RZM", program},
  };
  std::vector<std::pair<std::string, std::string>> projects = {{"zaqr", "ZAQR/USR/PLANT1"},
                                                               {"zaqr", "ZAQR/USR/PLANT1/CPU1"},
                                                               {"zaqe", "ZAQ/USR/MIXER"},
                                                               {"zaqe", "ZAQ/USR/MIXER/AXES"}};
  if (shape & 1) {  // a second sub-project, its information file spelt in lower case
    files["ZAQR/USR/PLANT1/cpu2/zaq.dat"] = sub_project_dat;
    projects.emplace_back("zaqr", "ZAQR/USR/PLANT1/cpu2");
  }
  if (shape & 2) {  // a sub-project with only its HOBT.CNF
    files["ZAQ/USR/MIXER/DOSING/HOBT.CNF"] = hobt_cnf;
    projects.emplace_back("zaqe", "ZAQ/USR/MIXER/DOSING");
  }
  if (shape & 4) files["stray/ZAQR.DAT"] = project_dat;
  if (shape & 8) files["ZAQR/USR/PLANT1/CPU1/MAIN.RZT"] = program;

  tree.Remove("");
  for (const auto& [file, content] : files) {
    tree.MakeDirs(file.substr(0, file.rfind('/')));
    tree.WriteFile(file, content);
  }

  dtesk::InventoryOptions options;
  options.manager = &manager;
  const dtesk::InventoryResult walk = dtesk::Inventory(tree.Posix(""), options);

  std::map<std::string, LONG> found;  // "format posix path" -> path kind
  for (const dtesk::InventoryEntry& entry : walk.entries) {
    found[std::string(entry.format->name) + " " + entry.posixPath] = entry.pathKind;
  }
  for (const auto& [format, directory] : projects) {
    const auto entry = found.find(format + " " + tree.Posix(directory));
    CHECK(entry != found.end() && IsAtProjectLevel(entry->second));
  }
  for (const auto& [file, content] : files) CHECK(ReadBack(tree.Posix(file)) == content);
  return 0;
}
