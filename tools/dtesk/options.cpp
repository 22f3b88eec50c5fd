/*
 * Declares the global options, applies them to the process, and converts text and paths between
 * the command line's UTF-8 and the handlers' code page. The code page and drive map are
 * process-wide state that the conversions read, so ApplyGlobalOptions has to run after parsing and
 * before any path or text is converted. Input that cannot be converted is refused, whereas output
 * for display replaces what does not convert.
 */
#include "options.h"

#include <filesystem>
#include <utility>

#include "dtesk/codepage.h"
#include "dtesk/drive_map.h"
#include "dtesk/path_helpers.h"
#include "dtesk/separators.h"
#include "formats.h"
#include "guards.h"
#include "numbers.h"
#include "system.h"
#include "usage_error.h"

namespace dtesk::cli {

namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";

// A drive letter with a colon, or a leading backslash, is enough: "C:X" and "\X" count as Windows
// paths, while "./C:X" is taken as POSIX.
bool IsWindowsForm(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive || (!path.empty() && path[0] == '\\');
}

// "L:=DIR" -> the letter and the absolute POSIX directory.
std::pair<char, std::string> ParseDrive(const std::string& text) {
  // The minimum of four characters requires a directory of at least one character, so "D:=" is
  // refused.
  const bool letter = text.size() >= 4 && text[1] == ':' && text[2] == '=' &&
                      ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
  if (!letter) throw UsageError("--drive takes L:=DIR, not '" + text + "'");
  // A relative directory is resolved now against the current one: from /home/u, "D:=work/../p"
  // gives /home/u/p.
  return {text[0], std::filesystem::absolute(text.substr(3)).lexically_normal().string()};
}

// "zaqm, zaqr, ... or univ": the names -f takes, in the library's order.
std::string FormatNames() {
  std::string names;
  const auto& formats = AllFormats();
  for (std::size_t i = 0; i < formats.size(); ++i) {
    if (i > 0) names += i + 1 == formats.size() ? " or " : ", ";
    names += formats[i]->name;
  }
  return names;
}

}  // namespace

// The parser keeps references to the fields of `options`, so that object must live until parsing
// is done.
void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
  app.add_option("-f,--format", options.format, FormatNames() + " (any case)")->type_name("NAME");
  app.add_option("--drive", options.drives,
                 "map a drive letter to a POSIX directory, L:=DIR (C:=/ by default)")
      ->type_name("L:=DIR");
  AddNumberOption(&app, "--codepage", options.codepage, "the handlers' code page (932)");
  app.add_option("--language", options.language, "the host language the manager reports (English)")
      ->type_name("NAME");
  app.add_flag("--json", options.json, "print one JSON object");
}

void ApplyGlobalOptions(const GlobalOptions& options) {
  // Zero and negatives are refused before the cast, which would turn -1 into a huge unsigned
  // number.
  if (options.codepage <= 0 || !dtesk::platform::SetCodePage(static_cast<UINT>(options.codepage))) {
    throw UsageError("code page " + std::to_string(options.codepage) +
                     " is not available (932, 936, 949, 950, 1252)");
  }
  // Without a drive map there is nothing to set up, and only an explicit --drive is an error.
  if (!DrivesAreMapped()) {
    if (options.drives.empty()) return;
    throw UsageError(
        "--drive maps drive letters to POSIX directories, and Windows has drives of "
        "its own: give the paths on them as they are (C:\\WORK\\P1\\, or relative "
        "paths)");
  }
  // The default comes first, so a C:=DIR from the user is applied after it. All texts are parsed
  // before the first drive is mapped, so a malformed one leaves the map untouched.
  std::vector<std::pair<char, std::string>> drives{{'C', "/"}};
  for (const std::string& drive : options.drives) drives.push_back(ParseDrive(drive));
  for (const auto& [letter, directory] : drives) {
    if (!dtesk::platform::MapDrive(letter, directory)) {
      throw UsageError(std::string("cannot map drive ") + letter + ": to " + directory);
    }
  }
}

const Format& RequireFormat(const GlobalOptions& options) {
  if (options.format.empty()) {
    throw UsageError("this command needs -f/--format: " + FormatNames());
  }
  const Format* format = FindFormat(options.format);
  if (format == nullptr) {
    throw UsageError("unknown format '" + options.format + "': " + FormatNames());
  }
  return *format;
}

// Conversion is all or nothing: one character the code page lacks refuses the whole text, since a
// substitute could name a different file. `what` names the argument in the message.
CString ToHandlerText(std::string_view utf8, std::string_view what) {
  std::optional<std::string> converted = dtesk::platform::TryFromUtf8(utf8);
  if (!converted) {
    throw UsageError(std::string(what) + " cannot be written in code page " +
                     std::to_string(dtesk::platform::GetCodePage()));
  }
  return CString(std::move(*converted));
}

std::string ToUtf8(const char* text, std::size_t size) {
  const std::string_view bytes(text, size);
  // The usual case converts in one go; the loop below runs only when some part of the text fails.
  if (std::optional<std::string> whole = dtesk::platform::TryToUtf8(bytes))
    return std::move(*whole);
  // Character by character, so that only what does not convert is lost.
  const dtesk::platform::CodePageInfo& page = dtesk::platform::ActiveCodePage();
  std::string utf8;
  for (std::size_t i = 0; i < size;) {
    // Steps by whole characters, because cutting a double-byte character in two would spoil both
    // halves and everything after them.
    const std::size_t length = dtesk::platform::CharSizeAt(page, text, i, size);
    std::optional<std::string> one = dtesk::platform::TryToUtf8(bytes.substr(i, length));
    utf8 += one ? *one : kReplacementCharacter;
    i += length;
  }
  return utf8;
}

// Passes the stored length, so the text is not cut at an embedded null.
std::string ToUtf8(const CString& text) {
  return ToUtf8(text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

CString ToHandlerPath(std::string_view argument) {
  // Empty text takes this branch too, which keeps argument.back() below from being called on an
  // empty string.
  if (argument.empty() || IsWindowsForm(argument)) {
    CString path = ToHandlerText(argument, "a path");
    // '/' is never the trail byte of a double-byte character, so it can be replaced byte by byte.
    path.Replace('/', '\\');
    RequireMappedDrive(path, argument);
    return path;
  }
  // Remembered because the separator is stripped before the conversion, yet
  // RequireProjectSeparator later depends on it. With C: mapped to /, "/work/p1/" is converted as
  // "/work/p1" and gets its final backslash back afterwards.
  const bool trailingSeparator = argument.back() == '/';
  std::string posix = std::filesystem::absolute(std::string(argument)).lexically_normal().string();
  while (posix.size() > 1 && posix.back() == '/') posix.pop_back();
  std::optional<std::string> windows = dtesk::platform::PosixToWindowsPath(posix);
  if (!windows) {
    throw UsageError("'" + std::string(argument) +
                     "' lies on no mapped drive or cannot be written in the code page: map a drive "
                     "to a directory above it with --drive L:=DIR");
  }
  // The test avoids a doubled backslash when the converted path already ends with one, as a drive
  // root does.
  if (trailingSeparator && !dtesk::platform::EndsWithBackslash(*windows)) windows->push_back('\\');
  return CString(std::move(*windows));
}

// Tries ResolvePosixPath first and falls back on the plain conversion. An empty result means that
// neither gave a path, so callers should test for it.
std::string ToPosixPath(const CString& windowsPath) {
  std::optional<std::string> posix = dtesk::platform::ResolvePosixPath(windowsPath.GetString());
  if (!posix) posix = dtesk::platform::WindowsToPosixPath(windowsPath.GetString());
  return posix.value_or(std::string());
}

void EnsurePlainDirectory(const CString& windowsPath) {
  CString directory = windowsPath;
  directory.TrimRight('\\');
  if (directory.GetLength() > 2 && !dtesk::host::PathExists(directory))
    dtesk::host::MakeDirectory(directory);
}

}  // namespace dtesk::cli
