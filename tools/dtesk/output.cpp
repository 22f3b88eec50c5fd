#include "output.h"

#include <iostream>

namespace dtesk::cli {

namespace {

// One value as a reader of a terminal wants it: strings without quotes, lists one item a line.
void PrintHumanValue(const std::string& key, const Json& value) {
  if (value.is_array()) {
    std::cout << key << ": " << value.size() << "\n";
    for (const Json& item : value) {
      std::cout << "  " << (item.is_string() ? item.get<std::string>() : item.dump(-1, ' ', false, Json::error_handler_t::replace)) << "\n";
    }
  } else if (value.is_string()) {
    std::cout << key << ": " << value.get<std::string>() << "\n";
  } else {
    std::cout << key << ": " << value.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  }
}

std::string DescribeError(const Json& error) {
  std::string text = error.value("type", std::string()) + " error";
  for (const char* field : {"code", "level", "kind", "cause", "osError"}) {
    if (error.contains(field)) text += std::string(" ") + field + "=" + error[field].dump();
  }
  if (error.contains("file") && !error["file"].get<std::string>().empty()) {
    text += " file=" + error["file"].get<std::string>();
  }
  if (error.contains("message") && !error["message"].get<std::string>().empty()) {
    text += ": " + error["message"].get<std::string>();
  }
  return text;
}

}  // namespace

Report::Report(std::string operation, bool supported)
    : operation_(std::move(operation)), supported_(supported) {}

int Report::Emit(bool json, bool quiet_data) const {
  if (json) {
    Json object = Json::object();
    object["ok"] = ok_;
    object["error"] = error_;
    for (const auto& [key, value] : outputs_.items()) object[key] = value;
    PrintJson(object);
  } else {
    if (!quiet_data) {
      for (const auto& [key, value] : outputs_.items()) PrintHumanValue(key, value);
    }
    if (!ok_) {
      std::cerr << operation_ << " answered FALSE";
      if (!supported_) std::cerr << " (this format does not support " << operation_ << ")";
      std::cerr << "\n";
    }
    if (!error_.is_null()) std::cerr << "error state: " << DescribeError(error_) << "\n";
  }
  return ok_ ? kExitTrue : kExitFalse;
}

void PrintJson(const Json& object) {
  std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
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
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

}  // namespace dtesk::cli
