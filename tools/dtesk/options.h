#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "dtesk/cstring.h"

namespace dtesk {
struct FormatDescriptor;
}  // namespace dtesk

namespace dtesk::cli {

using Format = FormatDescriptor;

// The options every command shares.
struct GlobalOptions {
  std::string format;                // -f: a format name, any case
  std::vector<std::string> drives;   // --drive L:=DIR, repeatable; C:=/ when none is given
  int codepage = 932;                // --codepage: the handlers' code page
  std::string language = "English";  // --language: the host language the manager reports
  bool json = false;                 // --json: one JSON object on standard output
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& options);

// Puts the code page and the drive map into effect. Throws UsageError for a malformed --drive or
// a code page the platform does not offer.
void ApplyGlobalOptions(const GlobalOptions& options);

// The format that -f names; throws UsageError when it is missing or unknown.
const Format& RequireFormat(const GlobalOptions& options);

// Text between the terminal (UTF-8) and the handlers (the code page). Throws UsageError when an
// argument cannot be expressed in the code page; output shows what does not convert as U+FFFD.
CString ToHandlerText(std::string_view utf8, std::string_view what);
std::string ToUtf8(const char* text, std::size_t size);
std::string ToUtf8(const CString& text);

// A path argument in Windows form (C:\WORK\P1\) or POSIX form (/tmp/w/P1/, relative ones taken
// from the working directory), as the Windows path a handler takes; a trailing separator is kept.
// Throws UsageError when a POSIX path lies on no mapped drive.
CString ToHandlerPath(std::string_view argument);

// Creates the directory a handler path names (without its parents) when nothing of that name
// exists: a plain directory, no project files in it.
void EnsurePlainDirectory(const CString& windowsPath);

// The POSIX form of a handler path through the drive map, as UTF-8; empty when it has none.
std::string ToPosixPath(const CString& windowsPath);

}  // namespace dtesk::cli
