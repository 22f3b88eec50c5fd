#pragma once

// What the classifying formats share about the project-attribute operations (GetProjectAttr and
// GetProjectAttrRoughly): the path kinds they answer and the rule for the path they examine.

#include <optional>

#include "dtesk/path_kinds.h"
#include "platform/platform.h"

namespace dtesk::attributes {

// The longest full path the classification examines.
inline constexpr int kLongestClassifiedPath = 150;

// Project and sub-project names longer than this are too long for the information files.
inline constexpr int kLongestProjectName = 8;

bool IsLongProjectName(const CString& name);

// The first kLongestProjectName bytes of a name, one less when the last of them would be the lead
// byte of a double-byte character, which would otherwise be cut in half.
CString ShortenedProjectName(const CString& name);

// The full path that a path to classify stands for: the drive root of the current directory when
// the path is blank, else the path as given made full. Nothing when that fails (the current
// directory has no Windows form, the path does not fit) or the result is longer than
// kLongestClassifiedPath bytes.
std::optional<CString> FullPathToClassify(const CString& path);

}  // namespace dtesk::attributes
