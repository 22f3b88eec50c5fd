#include <CLI/CLI.hpp>

#include <iostream>

#include "dtesk/version.h"

int main(int argc, char** argv) {
  CLI::App app{"dtesk: list, read, write and inventory controller project files"};
  app.set_version_flag("--version", DTeskRawFileVersion());
  CLI11_PARSE(app, argc, argv);
  std::cout << "DTeskRawFile " << DTeskRawFileVersion() << "\n";
  return 0;
}
