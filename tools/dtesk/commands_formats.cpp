// formats: what each format offers.

#include <iostream>

#include "commands.h"
#include "formats.h"
#include "output.h"

namespace dtesk::cli {

namespace {

// Gathers the formats into one Json array, then either prints that array inside an object or walks
// it again to print text, so both outputs come from the same data. DescribeFormat tries the kinds
// from 0 to kindCount - 1 and keeps those ValidKind accepts, so tableSize can be larger than the
// length of validKinds.
Json DescribeFormat(const Format& format) {
  Json valid = Json::array();
  for (int kind = 0; kind < static_cast<int>(format.kindCount); ++kind) {
    if (format.ValidKind(kind)) valid.push_back(kind);
  }
  Json operations = Json::array();
  for (Operation operation : format.operations) operations.push_back(OperationName(operation));
  Json item = Json::object();
  item["name"] = format.name;
  item["tableSize"] = format.kindCount;
  item["validKinds"] = valid;
  item["operations"] = operations;
  return item;
}

int RunFormats(const GlobalOptions& options) {
  Json formats = Json::array();
  for (const Format* format : AllFormats()) formats.push_back(DescribeFormat(*format));
  if (options.json) {
    PrintJson(Json{{"ok", true}, {"error", nullptr}, {"formats", formats}});
    return kExitTrue;
  }
  for (const Json& format : formats) {
    // The name is taken out as a string because streaming the Json value itself would print it in
    // quotes.
    std::cout << format["name"].get<std::string>() << ": " << format["tableSize"] << " kinds, "
              << format["validKinds"].size() << " valid:";
    for (const Json& kind : format["validKinds"]) std::cout << " " << kind;
    std::cout << "\n  supports:";
    // The separator becomes a comma after the first operation, so A and B print as "supports: A,
    // B" with no comma left over.
    const char* separator = " ";
    for (const Json& operation : format["operations"]) {
      std::cout << separator << operation.get<std::string>();
      separator = ", ";
    }
    std::cout << "\n";
  }
  return kExitTrue;
}

}  // namespace

void AddFormatsCommand(CommandSet& set) {
  set.Add("formats", "list the formats, their kinds and the operations they support",
          [&set] { return RunFormats(set.options()); });
}

}  // namespace dtesk::cli
