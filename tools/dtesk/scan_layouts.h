#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats.h"
#include "output.h"

class GCDataTeskerManager;

namespace dtesk::cli {

// One project or sub-project that scan found.
struct ScanEntry {
  const Format* format = nullptr;
  CString path;                     // Windows path of the directory, or of a project's base name
  LONG path_kind = 0;
  CString project_name;
  CString sub_project_name;
  CString project_title;
  CString sub_project_title;
  CString extra_text;
  USHORT cpu_type = 0;
  CString cpu_name;
  bool by_rule = false;             // found by scan's own rule, not by a classification
  std::map<int, std::size_t> files; // kind -> number of files the handler lists (none: omitted)
  Json error;                       // what the classification recorded, null when nothing
};

// One read-only handler of every format, and what each layout says about a directory.
class LayoutScanner {
 public:
  explicit LayoutScanner(GCDataTeskerManager& manager);
  ~LayoutScanner();
  LayoutScanner(const LayoutScanner&) = delete;
  LayoutScanner& operator=(const LayoutScanner&) = delete;

  // Appends what every layout finds at the directory (a Windows path without a trailing separator),
  // in the order of the formats.
  void ScanDirectory(const CString& directory, std::vector<ScanEntry>& entries);

 private:
  struct Layout {
    const Format* format;
    HandlerPtr handler;
  };
  void ByClassification(Layout& layout, const CString& directory, std::vector<ScanEntry>& entries);
  void ByBaseNames(Layout& layout, const CString& directory, std::vector<ScanEntry>& entries);
  void ByRule(Layout& layout, const CString& directory, std::vector<ScanEntry>& entries);

  std::vector<Layout> layouts_;
};

}  // namespace dtesk::cli
