#pragma once

// The order in which NTFS keeps a directory, and so the order Windows lists it in: by the names'
// upper-cased UTF-16 code units. For an ASCII name those units are its upper-cased bytes, so only
// the other names need a key of their own (a listing of ASCII names costs nothing more).

#include <optional>
#include <string>
#include <string_view>

namespace dtesk::platform::detail {

// The upper-cased UTF-16 code units of a name given in UTF-8. Upper case as the file system's
// case table has it for the letters the code pages can express (Latin, Greek, Cyrillic, Roman
// numerals, circled and full-width letters); nullopt when the bytes are not valid UTF-8.
std::optional<std::u16string> NtfsOrderKey(std::string_view utf8);

// The key of a listed name that is not ASCII: from its UTF-8 form on disk, or, for a name kept as
// raw code-page bytes, from its code-page form (`windowsName`) converted; failing both, a unit per
// byte.
std::u16string NtfsOrderKeyOfListed(std::string_view diskName, std::string_view windowsName);

// Compares two names in that order: <0, 0 or >0. Each name is given by its key from NtfsOrderKey,
// or, when that is empty, by its upper-cased ASCII bytes (`folded`).
int CompareInNtfsOrder(std::string_view foldedA, std::u16string_view keyA, std::string_view foldedB,
                       std::u16string_view keyB);

}  // namespace dtesk::platform::detail
