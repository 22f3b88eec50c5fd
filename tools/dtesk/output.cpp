/*
 * Turns the outcome of a command into terminal text or one line of JSON, and into the exit status.
 * A Report is filled in first; Emit then settles which error applies through PrintedError and
 * prints it with the outputs. Runs that end without a Report go through EmitFailure, with an error
 * object from one of the builders here. Both paths share PrintJson, so JSON has the same encoding
 * rules either way. Base64 and Hex turn raw bytes into text.
 */
#include "output.h"

#include <iostream>

#include "dtesk/messages.h"

namespace dtesk::cli {

namespace {

// One value as a reader of a terminal wants it: strings without quotes, lists one item a line.
void PrintHumanValue(const std::string& key, const Json& value) {
  if (value.is_array()) {
    std::cout << key << ": " << value.size() << "\n";
    for (const Json& item : value) {
      std::cout << "  "
                << (item.is_string() ? item.get<std::string>()
                                     : item.dump(-1, ' ', false, Json::error_handler_t::replace))
                << "\n";
    }
  } else if (value.is_string()) {
    std::cout << key << ": " << value.get<std::string>() << "\n";
  } else {
    // The replace handler matters because the default one makes dump throw on a string that is not
    // valid UTF-8.
    std::cout << key << ": " << value.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  }
}

std::string DescribeError(const Json& error) {
  std::string text = error.value("type", std::string()) + " error";
  for (const char* field : {"code", "level", "kind", "cause", "osError"}) {
    // dump keeps the quotes of a string field, so a kind "x" prints as kind="x" while a number
    // prints bare.
    if (error.contains(field)) text += std::string(" ") + field + "=" + error[field].dump();
  }
  // When present, file and message must be strings, since get throws on any other type, null
  // included.
  if (error.contains("file") && !error["file"].get<std::string>().empty()) {
    text += " file=" + error["file"].get<std::string>();
  }
  if (error.contains("message") && !error["message"].get<std::string>().empty()) {
    text += ": " + error["message"].get<std::string>();
  }
  return text;
}

}  // namespace

Report::Report(std::string operation, std::string format, bool supported)
    : operation_(std::move(operation)), format_(std::move(format)), supported_(supported) {}

Json Report::PrintedError() const {
  // This case wins over whatever was recorded: both the error state and the hint are dropped.
  if (!ok_ && !supported_) return UnsupportedErrorObject(operation_, format_);
  Json error = error_;
  if (!error.is_null() && !hint_.empty()) error["hint"] = hint_;
  return error;
}

int Report::Emit(bool json, bool quietData) const {
  const Json error = PrintedError();
  if (json) {
    Json object = Json::object();
    object["ok"] = ok_;
    object["error"] = error;
    // Outputs go in last, so one named "ok" or "error" would replace the value set above.
    for (const auto& [key, value] : outputs_.items()) object[key] = value;
    PrintJson(object);
  } else {
    if (!quietData) {
      for (const auto& [key, value] : outputs_.items()) PrintHumanValue(key, value);
    }
    // An unsupported operation has its message on the FALSE line already, so the error state line
    // is left out for it.
    const bool unsupported = !ok_ && !supported_;
    if (!ok_) {
      std::cerr << operation_ << " answered FALSE";
      if (unsupported) std::cerr << ": " << error["message"].get<std::string>();
      std::cerr << "\n";
    }
    // Printed after a TRUE answer too, when the handler recorded something.
    if (!unsupported && !error.is_null())
      std::cerr << "error state: " << DescribeError(error) << "\n";
    if (error.contains("hint")) std::cerr << "hint: " << error["hint"].get<std::string>() << "\n";
  }
  return ok_ ? kExitTrue : kExitFalse;
}

Json UsageErrorObject(const std::string& message) {
  return Json{{"type", "usage"}, {"message", message}};
}

Json MemoryErrorObject() {
  return Json{{"type", "memory"}, {"level", 5}, {"message", dtesk::host::MemoryErrorMessage()}};
}

Json UnsupportedErrorObject(const std::string& operation, const std::string& format) {
  return Json{{"type", "unsupported"},
              {"operation", operation},
              {"format", format},
              {"message", "the " + format + " format does not support " + operation}};
}

int EmitFailure(bool json, const Json& error, int status) {
  if (json) {
    PrintJson(Json{{"ok", false}, {"error", error}});
  } else {
    std::cerr << "dtesk: " << error.value("message", std::string()) << "\n";
    if (error.contains("hint")) std::cerr << "hint: " << error["hint"].get<std::string>() << "\n";
  }
  return status;
}

void PrintJson(const Json& object) {
  std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Missing bytes count as zero bits. The single byte 0x4D gives 0x4D0000, whose top sextets 19
    // and 16 are T and Q, so the text is "TQ==".
    const std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16 |
                                (left > 1 ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                                (left > 2 ? bytes[i + 2] : 0);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += left > 1 ? kAlphabet[group >> 6 & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // High nibble first, and leading zeros stay: 0x0A gives "0a".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace dtesk::cli
