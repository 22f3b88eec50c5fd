#pragma once

// Text of the layer's code page (dtesk/codepage.h) and the UTF-16 of the Windows W functions. The
// layer passes every name to Windows in UTF-16 converted here, never through the process code page
// (which is the system's, not the layer's). Standard types only, so that files which include
// windows.h can include this. Implemented for Windows only.

#include <string>
#include <string_view>

namespace dtesk::platform {

// Code-page text -> UTF-16. False when a byte sequence is not valid in the code page (out is then
// unspecified). Empty text gives an empty string.
bool ToWide(std::string_view text, std::wstring& out);

// UTF-16 from a W function -> code-page text; each character the code page cannot express (and
// each lone surrogate) becomes '?'. Never a best-fit substitute: U+00A5 does not become 0x5C.
std::string FromWide(std::wstring_view wide);

}  // namespace dtesk::platform
