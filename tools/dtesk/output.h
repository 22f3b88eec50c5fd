#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dtesk::cli {

using Json = nlohmann::ordered_json;

// Exit status of every command: the operation's answer, or a command line that was refused.
inline constexpr int kExitTrue = 0;
inline constexpr int kExitFalse = 1;
inline constexpr int kExitUsage = 2;

// What one command found out: the operation's answer, the handler's error state after the call
// and the command's named outputs. Emit prints it either as one JSON object on standard output or
// as readable lines (data on standard output, the answer and the error state on standard error).
class Report {
 public:
  // operation names the handler operation in words ("GetProjectAttr"); supported says whether the
  // format implements it, so that a FALSE from an engine default is explained as such.
  Report(std::string operation, bool supported);

  void SetAnswer(bool ok) { ok_ = ok; }
  bool ok() const { return ok_; }
  void SetError(Json error) { error_ = std::move(error); }
  Json& outputs() { return outputs_; }

  // Prints and returns the exit status. With json false, data lines go to standard output unless
  // quiet_data is set (the raw bytes of `cat` have already been written there).
  int Emit(bool json, bool quiet_data = false) const;

 private:
  std::string operation_;
  bool supported_;
  bool ok_ = false;
  Json error_;  // null when nothing is recorded
  Json outputs_ = Json::object();
};

// Prints one JSON object as a single line of valid UTF-8: bytes that are not UTF-8 become U+FFFD.
void PrintJson(const Json& object);

std::string Base64(const std::vector<std::uint8_t>& bytes);
std::string Hex(const std::uint8_t* bytes, std::size_t size);

}  // namespace dtesk::cli
