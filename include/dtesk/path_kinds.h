#pragma once

// The path kinds that GetProjectAttr and GetProjectAttrRoughly answer for the path they classify.
// 0 is an ordinary directory of none of these kinds.

#include <cstdint>

namespace dtesk::attributes {

enum PathKind : std::int32_t {
  kSubProject = 2,
  kProject = 3,
  kUserDirectory = 4,
  kToolRoot = 5,
  kOutside = 6,
  kDriveRoot = 7,
  kInvalidSubProject = 8,
  kInvalidProject = 9,
  kUnreadableInformationFile = 10,
};

}  // namespace dtesk::attributes
