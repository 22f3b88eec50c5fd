#pragma once

// What the file-layer tests ask of a directory: the names a search lists, the error an open meets,
// and a list of names written as one string.

#include <string>
#include <vector>

#include "dtesk/file.h"
#include "platform/fs/file_find.h"

namespace {

// The names a search for `pattern` lists, "." and ".." left out, in the order it gives them.
inline std::vector<std::string> Listed(const std::string& pattern) {
  std::vector<std::string> names;
  CFileFind find;
  BOOL more = find.FindFile(pattern.c_str());
  while (more) {
    more = find.FindNextFile();
    if (!find.IsDots()) names.emplace_back(find.GetFileName().GetString());
  }
  return names;
}

// The Windows error of opening `path` with `flags`; 0 when it opens.
inline DWORD OpenError(const std::string& path, UINT flags) {
  CFile file;
  CFileException error;
  return file.Open(path.c_str(), flags, &error) ? 0u : static_cast<DWORD>(error.m_lOsError);
}

// The words of `text` separated by spaces.
inline std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace
