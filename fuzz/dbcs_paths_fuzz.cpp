// Path and name code with double-byte text: the separator searches and cuts, the run-time's
// multibyte searches, the string class's searches and character-wise changes, the name checks,
// case folding and titles of the file layer, the host's path helpers, and the command line's path
// conversions. Each answer is checked against a walk of whole characters from the start of the
// text, so a trail byte 0x5C ('\') or 0x7C ('|') that is taken for a character is caught.
//
// The first byte picks the code page; the rest is expanded into text: 0x01 L gives the lead byte
// L | 0x80 followed by '\', 0x02 L the same followed by '|', every other byte stands for itself.
// Pieces of the text are cut by length bytes (fuzz_tree.h).

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dtesk/codepage.h"
#include "dtesk/drive_map.h"
#include "dtesk/path_helpers.h"
#include "dtesk/separators.h"
#include "fuzz_tree.h"
#include "options.h"
#include "platform/fs/names.h"
#include "platform/fs/paths.h"
#include "platform/platform.h"
#include "platform/text/mbcs.h"
#include "usage_error.h"

#define CHECK(condition) ((condition) ? void() : Fail(__LINE__))

namespace {

namespace platform = dtesk::platform;

const unsigned kCodePages[] = {932, 936, 949, 950, 1252};

// Aborts, naming the line of the check that failed.
void Fail(int line) {
  std::fprintf(stderr, "check failed at line %d\n", line);
  std::abort();
}

std::string Expand(std::string_view input) {
  std::string text;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if ((c == '\x01' || c == '\x02') && i + 1 < input.size()) {
      text += static_cast<char>(input[++i] | 0x80);
      text += c == '\x01' ? '\\' : '|';
    } else {
      text += c;
    }
  }
  return text;
}

// The start of every character of `text`, and its end as the last entry.
std::vector<std::size_t> Boundaries(std::string_view text) {
  const platform::CodePageInfo& cp = platform::ActiveCodePage();
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();
       i += platform::CharSizeAt(cp, text.data(), i, text.size())) {
    starts.push_back(i);
  }
  starts.push_back(text.size());
  return starts;
}

bool IsSingle(const std::vector<std::size_t>& starts, std::size_t k) {
  return starts[k + 1] - starts[k] == 1;
}

// The first / last character that is the single byte `c`, or npos.
std::size_t FirstSingle(std::string_view text, const std::vector<std::size_t>& starts, char c,
                        std::size_t from = 0) {
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    if (starts[k] >= from && IsSingle(starts, k) && text[starts[k]] == c) return starts[k];
  }
  return std::string_view::npos;
}

std::size_t LastSingle(std::string_view text, const std::vector<std::size_t>& starts, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    if (IsSingle(starts, k) && text[starts[k]] == c) found = starts[k];
  }
  return found;
}

std::size_t LastSeparator(std::string_view text, const std::vector<std::size_t>& starts) {
  const std::size_t backslash = LastSingle(text, starts, '\\');
  const std::size_t slash = LastSingle(text, starts, '/');
  if (backslash == std::string_view::npos) return slash;
  if (slash == std::string_view::npos) return backslash;
  return std::max(backslash, slash);
}

bool EndsWithSingle(std::string_view text, const std::vector<std::size_t>& starts, char c) {
  return starts.size() >= 2 && IsSingle(starts, starts.size() - 2) && text.back() == c;
}

void CheckSeparators(std::string_view text, std::size_t limit, std::size_t from) {
  const std::vector<std::size_t> starts = Boundaries(text);
  CHECK(platform::LastBackslash(text) == LastSingle(text, starts, '\\'));
  CHECK(platform::LastPathSeparator(text) == LastSeparator(text, starts));
  CHECK(platform::NextBackslash(text, from) == FirstSingle(text, starts, '\\', from));
  CHECK(platform::EndsWithBackslash(text) == EndsWithSingle(text, starts, '\\'));
  CHECK(platform::EndsWithPathSeparator(text) ==
        (EndsWithSingle(text, starts, '\\') || EndsWithSingle(text, starts, '/')));
  std::size_t whole = 0;
  for (std::size_t start : starts) {
    if (start <= limit) whole = start;
  }
  CHECK(platform::WholeCharPrefixLength(text, limit) == whole);
}

// A lead byte followed by the terminating zero ends a zero-terminated string as the zero would.
std::string_view WithoutDanglingLead(std::string_view terminated) {
  const std::vector<std::size_t> starts = Boundaries(terminated);
  const bool dangling =
      starts.size() >= 2 && IsSingle(starts, starts.size() - 2) &&
      platform::ActiveCodePage().lead[static_cast<unsigned char>(terminated.back())];
  return terminated.substr(0, terminated.size() - (dangling ? 1 : 0));
}

// The run-time's searches on the zero-terminated form of the text.
void CheckRuntimeSearches(const std::string& text, const std::string& sub) {
  const char* s = text.c_str();
  const std::string_view terminated(s);
  const std::vector<std::size_t> starts = Boundaries(terminated);
  const auto at = [&](const char* found) {
    return found == nullptr ? std::string_view::npos : static_cast<std::size_t>(found - s);
  };
  for (char c : {'\\', '|', '/', '.'}) {
    CHECK(at(crt::_mbschr(s, static_cast<unsigned char>(c))) == FirstSingle(terminated, starts, c));
    CHECK(at(crt::_mbsrchr(s, static_cast<unsigned char>(c))) == LastSingle(terminated, starts, c));
  }
  const std::string_view searched = WithoutDanglingLead(terminated);
  CHECK(at(crt::_mbschr(s, 0)) == searched.size());
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    CHECK(at(crt::_mbsinc(s + starts[k])) == starts[k + 1]);
  }
  const std::string_view wanted = WithoutDanglingLead(sub.c_str());
  std::size_t expected = std::string_view::npos;
  for (std::size_t start : starts) {
    if (start <= searched.size() && searched.substr(start).starts_with(wanted)) {
      expected = start;
      break;
    }
  }
  CHECK(at(crt::_mbsstr(s, sub.c_str())) == expected);
}

// The string class's searches and character-wise changes, on text without a zero byte.
void CheckStringClass(const std::string& text, const std::string& sub, char c) {
  const std::vector<std::size_t> starts = Boundaries(text);
  const CString string(text);
  const auto index = [](std::size_t at) {
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
  };
  CHECK(string.Find(c) == index(FirstSingle(text, starts, c)));
  CHECK(string.ReverseFind(c) == index(LastSingle(text, starts, c)));
  std::size_t expected = std::string_view::npos;
  for (std::size_t start : starts) {
    if (std::string_view(text).substr(start).starts_with(sub)) {
      expected = start;
      break;
    }
  }
  if (!sub.empty()) CHECK(string.Find(sub.c_str()) == index(expected));

  std::string removed;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::string_view character =
        std::string_view(text).substr(starts[k], starts[k + 1] - starts[k]);
    if (!(character.size() == 1 && character[0] == c)) removed += character;
  }
  CString copy = string;
  copy.Remove(c);
  CHECK(std::string(copy.GetString()) == removed);

  std::string reversed;
  for (std::size_t k = starts.size() - 1; k > 0; --k) {
    reversed += std::string_view(text).substr(starts[k - 1], starts[k] - starts[k - 1]);
  }
  CString turned = string;
  turned.MakeReverse();
  CHECK(std::string(turned.GetString()) == reversed);

  std::string trimmed = text;
  std::vector<std::size_t> cut = starts;
  while (cut.size() >= 2 && cut[cut.size() - 1] - cut[cut.size() - 2] == 1 &&
         trimmed.back() == '\\') {
    cut.pop_back();
    trimmed.resize(cut.back());
  }
  CString right = string;
  right.TrimRight('\\');
  CHECK(std::string(right.GetString()) == trimmed);

  CString upper = string;
  upper.MakeUpper();
  CHECK(upper.GetLength() == string.GetLength());
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    // A character keeps its size, and a single-byte separator or wildcard stays what it was.
    const char original = text[starts[k]];
    if (IsSingle(starts, k) && (original == '\\' || original == '|' || original == '/')) {
      CHECK(upper.GetString()[starts[k]] == original);
    }
  }
  CHECK(Boundaries(std::string_view(upper.GetString(), upper.GetLength())) == starts);
}

// The file layer's name checks (a separator is refused in a name as well), folding and titles
// against the same walk.
void CheckNames(const std::string& name) {
  const platform::CodePageInfo& cp = platform::ActiveCodePage();
  const std::vector<std::size_t> starts = Boundaries(name);
  for (bool wildcards : {false, true}) {
    bool forbidden = false;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
      const auto c = static_cast<unsigned char>(name[starts[k]]);
      if (!IsSingle(starts, k) || c >= 0x80) continue;
      const platform::detail::PathByte kind = platform::detail::kPathBytes[c];
      if (kind != platform::detail::PathByte::kName &&
          !(kind == platform::detail::PathByte::kWildcard && wildcards)) {
        forbidden = true;
      }
    }
    CHECK(platform::detail::CheckComponent(name, wildcards) ==
          (forbidden ? ERROR_INVALID_NAME : ERROR_SUCCESS));
  }

  std::string folded = name;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::size_t i = starts[k];
    const auto c = static_cast<unsigned char>(name[i]);
    if (IsSingle(starts, k)) {
      folded[i] = static_cast<char>(cp.upper[c]);
    } else if (cp.upperDouble) {
      const unsigned upper =
          cp.upperDouble((unsigned{c} << 8) | static_cast<unsigned char>(name[i + 1]));
      folded[i] = static_cast<char>(upper >> 8);
      folded[i + 1] = static_cast<char>(upper & 0xFF);
    }
  }
  CHECK(platform::detail::FoldName(name) == folded);
  std::string reused = "left over from an earlier name";
  platform::detail::FoldNameInto(name, reused);
  CHECK(reused == folded);

  const std::size_t dot = LastSingle(name, starts, '.');
  CHECK(platform::detail::TitleOf(name) ==
        (dot == std::string_view::npos ? name : name.substr(0, dot)));
}

// The host's helpers on zero-terminated paths.
void CheckHostHelpers(const std::string& path) {
  const std::string_view terminated(path.c_str());
  const std::vector<std::size_t> starts = Boundaries(terminated);
  const char* last = dtesk::host::FindLastSeparator(path.c_str());
  const std::size_t expected = LastSeparator(terminated, starts);
  CHECK(last == nullptr ? expected == std::string_view::npos
                        : static_cast<std::size_t>(last - path.c_str()) == expected);
  const bool ends = EndsWithSingle(terminated, starts, '\\');
  CHECK(dtesk::host::EndsWithBackslash(path.c_str()) == ends);
  CString added(std::string{terminated});
  AddBackSlashCString(&added);
  CHECK(std::string(added.GetString()) ==
        (ends ? std::string(terminated) : std::string(terminated) + "\\"));
  std::vector<unsigned char> buffer(terminated.begin(), terminated.end());
  buffer.resize(terminated.size() + 2, 0);
  AddBackSlash(buffer.data());
  CHECK(std::string(reinterpret_cast<const char*>(buffer.data())) ==
        std::string(added.GetString()));
}

// The full form, its split into components, and the command line's conversions between the
// Windows form and the POSIX form below a mapped drive.
void CheckPaths(const std::string& path, const std::string& name,
                const dtesk::fuzz::FuzzTree& tree) {
  const std::string full = platform::detail::FullPathFrom(path, tree.Win());
  platform::detail::SplitPath split;
  if (platform::detail::SplitFullPath(full, split, false) == 0) {
    for (std::size_t i = 0; i < split.components.size(); ++i) {
      const std::string_view component = split.components[i];
      CHECK(!component.empty());
      CHECK(platform::LastPathSeparator(component) == platform::kNoSeparator);
    }
  }
  (void)platform::WindowsToPosixPath(path);

  // A name of letters, digits and whole double-byte characters maps to a POSIX name and back.
  const std::vector<std::size_t> starts = Boundaries(name);
  std::string plain;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::string_view character =
        std::string_view(name).substr(starts[k], starts[k + 1] - starts[k]);
    if (character.size() == 2 || std::isalnum(static_cast<unsigned char>(character[0])))
      plain += character;
  }
  plain.resize(platform::WholeCharPrefixLength(plain, 100));  // the path stays below MAX_PATH
  const std::optional<std::string> utf8 = platform::TryToUtf8(plain);
  if (plain.empty() || !utf8 || !platform::IsWellFormed(plain)) return;
  const std::string windows = tree.Win("A1/" + plain + "/" + plain);
  const std::optional<std::string> posix = platform::WindowsToPosixPath(windows);
  CHECK(posix.has_value() && *posix == tree.Posix("A1/" + *utf8 + "/" + *utf8));
  const std::optional<std::string> back = platform::PosixToWindowsPath(*posix);
  // A code that shares its character with another comes back as the code the character converts to.
  const std::string canonical = platform::FromUtf8(*utf8);
  CHECK(back.has_value() && *back == tree.Win("A1/" + canonical + "/" + canonical));
  try {
    const CString handler = dtesk::cli::ToHandlerPath(*posix + "/");
    CHECK(std::string(handler.GetString()) == *back + "\\");
    const std::string again = dtesk::cli::ToPosixPath(handler);
    CHECK(again == *posix || again == *posix + "/");
    CHECK(dtesk::cli::ToUtf8(dtesk::cli::ToHandlerText(*utf8, "a name")) == *utf8);
  } catch (const dtesk::cli::UsageError&) {
    CHECK(false);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const dtesk::fuzz::FuzzTree tree('K');
  dtesk::fuzz::Pieces pieces(data, size);
  platform::SetCodePage(kCodePages[pieces.Byte() % 5]);
  const std::size_t limit = pieces.Byte();
  const std::size_t from = pieces.Byte() % 64;
  const char byte = static_cast<char>(pieces.Byte());
  const char c = byte == '\0' ? '\\' : byte;
  const std::string text = Expand(pieces.Next());
  const std::string sub = Expand(pieces.Next(8));

  CheckSeparators(text, limit, from);
  CheckRuntimeSearches(text, sub);
  const std::string terminated(text.c_str());
  CheckStringClass(terminated, std::string(sub.c_str()), c);
  CheckNames(text);
  CheckHostHelpers(text);
  CheckPaths(text, terminated, tree);
  return 0;
}
