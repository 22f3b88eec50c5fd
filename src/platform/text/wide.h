#pragma once

#include <string>
#include <string_view>

namespace dtesk::platform {
// Code-page text (the layer's code page, see dtesk/codepage.h) -> UTF-16 for the W functions.
// False when a byte sequence is not valid in the code page (out then unspecified).
bool ToWide(std::string_view text, std::wstring& out);
// UTF-16 from a W function -> code-page text; what the code page cannot express becomes '?'.
std::string FromWide(std::wstring_view wide);
}  // namespace dtesk::platform
