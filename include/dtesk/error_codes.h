#pragma once

// The general error codes a handler records (SetErrorCode, level 5) and a host reads back with
// GetLastDTeskErrorCode. Each code has one name; the message catalogue explains every one.

#include <cstdint>

namespace dtesk::errors {

// The operation is the engine's default: the format does not offer it.
inline constexpr std::uint32_t kNotSupported = 1;
// The file kind lies outside the format's kind table, or its row is not valid.
inline constexpr std::uint32_t kInvalidKind = 2;
// A sub-project was to be created in a directory that is not a project.
inline constexpr std::uint32_t kParentNotAProject = 259;
// A file that a project copy requires is missing in the source.
inline constexpr std::uint32_t kRequiredFileMissing = 261;
// A directory operation went deeper than the depth it was given.
inline constexpr std::uint32_t kDepthUsedUp = 262;
// A file ends early or is not in the form its reader expects (a program file, a header, a
// configuration file).
inline constexpr std::uint32_t kMalformedFile = 513;
// A directory name is longer than the name check allows.
inline constexpr std::uint32_t kNameTooLong = 515;
// A directory name holds a character the name check rejects.
inline constexpr std::uint32_t kNameCharacterRejected = 516;
// A project name holds a character that the ZAQE name check rejects.
inline constexpr std::uint32_t kProjectNameCharacterRejected = 517;
// The path to classify cannot be made full or is longer than the classification accepts.
inline constexpr std::uint32_t kUnusablePath = 518;
// A directory of a path to create could not be created.
inline constexpr std::uint32_t kDirectoryNotCreated = 1039;

}  // namespace dtesk::errors
