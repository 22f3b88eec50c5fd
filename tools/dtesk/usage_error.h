#pragma once

#include <stdexcept>
#include <string>

namespace dtesk::cli {

// A command line that cannot be carried out as given. It is raised before anything is touched on
// disk; main prints its message on standard error (with --json, as the usage error object on
// standard output) and exits with status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace dtesk::cli
