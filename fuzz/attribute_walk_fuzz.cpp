// The information-file readers of the attribute walks, reached through the public attribute
// operations on a generated tree: the input is cut into the contents of a ZAQR project's
// "ZAQR.DAT" and its sub-project's "ZAQ.DAT", a ZAQE project's and sub-project's "ZAQE.CNF" and
// the sub-project's "HOBT.CNF", and the program files whose headers the ZAQKY walks read. Every
// operation must end without a crash, leave the current directory as it found it, and touch no
// file but the malformed "HOBT.CNF" it may remove.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dtesk/dtesk.h"
#include "fuzz_tree.h"

namespace {

struct Outputs {
  CString path;
  LONG pathKind = -1;
  CTime modifiedTime;
  CString leafName, cpuName, projectName, subProjectName, projectTitle, subProjectTitle, extraText;
  USHORT cpuType = 0;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string CurrentDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

void Classify(VEZTeskRawFileHandler_Abstruct& handler, const std::string& path) {
  for (SHORT strict = 0; strict < 2; ++strict) {
    Outputs o;
    o.path = path.c_str();
    (void)handler.GetProjectAttrRoughly(&o.path, &o.pathKind, &o.modifiedTime, &o.leafName,
                                        &o.cpuType, &o.cpuName, &o.projectName, &o.subProjectName,
                                        &o.projectTitle, &o.subProjectTitle, strict, &o.extraText);
  }
  Outputs o;
  o.path = path.c_str();
  (void)handler.GetProjectAttr(&o.path, &o.pathKind, &o.modifiedTime, &o.leafName, &o.cpuType,
                               &o.cpuName, &o.projectName, &o.subProjectName, &o.projectTitle,
                               &o.subProjectTitle, &o.extraText);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static dtesk::fuzz::FuzzTree tree('G');
  static VEZTeskZAQRFileHandler zaqr;
  static VEZTeskZAQEFileHandler zaqe;
  static VEZTeskZAQKYNFileHandler zaqkyn;
  static VEZTeskZAQKYMFileHandler zaqkym;

  dtesk::fuzz::Pieces pieces(data, size);
  tree.Remove("");
  tree.MakeDirs("TOOLS/Zaqr/usr/PLANT1/CPU1");
  tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/ZAQR.DAT", pieces.Next(160));
  tree.WriteFile("TOOLS/Zaqr/usr/PLANT1/CPU1/ZAQ.DAT", pieces.Next(160));
  tree.MakeDirs("tools/zaq/usr/PLANT1/MOTION");
  tree.WriteFile("tools/zaq/usr/PLANT1/ZAQE.CNF", pieces.Next(160));
  tree.WriteFile("tools/zaq/usr/PLANT1/MOTION/ZAQE.CNF", pieces.Next(160));
  const std::string motion(pieces.Next(160));
  tree.WriteFile("tools/zaq/usr/PLANT1/MOTION/HOBT.CNF", motion);
  tree.MakeDirs("WORK/DIR");
  const std::string program(pieces.Next(160));
  tree.WriteFile("WORK/DIR/ABC.RZT", program);
  tree.WriteFile("WORK/DIR/ABC.RZM", program);

  const std::string before = CurrentDirectory();
  for (const char* path : {"TOOLS\\Zaqr\\usr\\PLANT1", "TOOLS\\Zaqr\\usr\\PLANT1\\CPU1"}) {
    Classify(zaqr, tree.Win(path));
  }
  for (const char* path : {"tools\\zaq\\usr\\PLANT1", "tools\\zaq\\usr\\PLANT1\\MOTION"}) {
    Classify(zaqe, tree.Win(path));
  }
  for (const char* path : {"WORK\\DIR", "WORK\\DIR\\ABC.RZT", "WORK\\DIR\\ABC.RZM"}) {
    Classify(zaqkyn, tree.Win(path));
    Classify(zaqkym, tree.Win(path));
  }
  Check(CurrentDirectory() == before);
  Check(access(tree.Posix("TOOLS/Zaqr/usr/PLANT1/CPU1/ZAQ.DAT").c_str(), F_OK) == 0);
  Check(access(tree.Posix("tools/zaq/usr/PLANT1/MOTION/ZAQE.CNF").c_str(), F_OK) == 0);
  Check(access(tree.Posix("WORK/DIR/ABC.RZT").c_str(), F_OK) == 0);
  return 0;
}
