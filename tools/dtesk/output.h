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
  // operation names the handler operation in words ("GetProjectAttr") and format the format as
  // output shows it ("ZAQR"); supported says whether the format implements the operation, so that
  // a FALSE from an engine default is reported as the unsupported error instead of the error state.
  Report(std::string operation, std::string format, bool supported);

  void SetAnswer(bool ok) { ok_ = ok; }
  bool ok() const { return ok_; }
  void SetError(Json error) { error_ = std::move(error); }
  const Json& error() const { return error_; }
  // What the user can do about the recorded error: the error object's "hint", and a line of its own
  // in the text output.
  void SetHint(std::string hint) { hint_ = std::move(hint); }
  Json& outputs() { return outputs_; }

  // Prints and returns the exit status. With json false, data lines go to standard output unless
  // quiet_data is set (the raw bytes of `cat` have already been written there).
  int Emit(bool json, bool quietData = false) const;

 private:
  // The error as printed: the unsupported error for a FALSE of an unsupported operation, else the
  // error state with the hint added.
  Json PrintedError() const;

  std::string operation_;
  std::string format_;
  bool supported_;
  bool ok_ = false;
  Json error_;  // null when nothing is recorded
  std::string hint_;
  Json outputs_ = Json::object();
};

// The error objects of a run that has no handler answer to report.
// A refused command line (exit 2): {"type": "usage", "message"}.
Json UsageErrorObject(const std::string& message);
// Memory exhausted anywhere (exit 1): {"type": "memory", "level": 5, "message"}.
Json MemoryErrorObject();
// An operation the format leaves to the engine's default (exit 1):
// {"type": "unsupported", "operation", "format", "message"}.
Json UnsupportedErrorObject(const std::string& operation, const std::string& format);

// Prints a failed run, {"ok": false, "error": error} with json, else "dtesk: " and the error's
// message (and hint) on standard error; returns status.
int EmitFailure(bool json, const Json& error, int status);

// Prints one JSON object as a single line of valid UTF-8: bytes that are not UTF-8 become U+FFFD.
void PrintJson(const Json& object);

std::string Base64(const std::vector<std::uint8_t>& bytes);
std::string Hex(const std::uint8_t* bytes, std::size_t size);

}  // namespace dtesk::cli
