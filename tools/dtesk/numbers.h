#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "usage_error.h"

namespace dtesk::cli {

// Parses a decimal number (with an optional sign) or a hexadecimal one written with 0x. Throws
// UsageError when the text is not a number or lies outside [low, high].
std::int64_t ParseNumber(std::string_view text, std::int64_t low, std::int64_t high);

template <typename T>
T ParseNumberAs(std::string_view text) {
  return static_cast<T>(ParseNumber(text, static_cast<std::int64_t>(std::numeric_limits<T>::min()),
                                    static_cast<std::int64_t>(std::numeric_limits<T>::max())));
}

// Registers an option that takes a number in either notation and stores it in target; a bad value
// is reported by the parser as a usage error.
template <typename T>
CLI::Option* AddNumberOption(CLI::App* app, const std::string& name, T& target,
                             const std::string& description) {
  return app
      ->add_option_function<std::string>(
          name,
          [&target, name](const std::string& text) {
            try {
              target = ParseNumberAs<T>(text);
            } catch (const UsageError& e) {
              throw CLI::ValidationError(name, e.what());
            }
          },
          description)
      ->type_name("N");
}

}  // namespace dtesk::cli
