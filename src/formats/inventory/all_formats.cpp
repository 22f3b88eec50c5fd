// The list of the six formats, drawn from their descriptors.

#include <algorithm>

#include "dtesk/format_descriptor.h"
#include "dtesk/tables.h"
#include "formats/univ/descriptor.h"
#include "formats/zaqe/descriptor.h"
#include "formats/zaqky/descriptor.h"
#include "formats/zaqm/descriptor.h"
#include "formats/zaqr/descriptor.h"

namespace dtesk {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::vector<const FormatDescriptor*> ListFormats() {
  std::vector<const FormatDescriptor*> formats = {
      &zaqm::Descriptor(),        &zaqr::Descriptor(),        &zaqe::Descriptor(),
      &zaqky::ZaqkynDescriptor(), &zaqky::ZaqkymDescriptor(), &univ::Descriptor()};
  // A host may hand a format's table to any handler: the engine knows every format's rows.
  for (const FormatDescriptor* format : formats) {
    engine::KnowKindTable({format->kinds, format->kindCount});
  }
  return formats;
}

}  // namespace

const std::vector<const FormatDescriptor*>& AllFormats() {
  static const std::vector<const FormatDescriptor*> formats = ListFormats();
  return formats;
}

const FormatDescriptor* FindFormat(std::string_view name) {
  for (const FormatDescriptor* format : AllFormats()) {
    const bool same = name.size() == format->name.size() &&
                      std::equal(name.begin(), name.end(), format->name.begin(),
                                 [](char a, char b) { return LowerAscii(a) == b; });
    if (same) return format;
  }
  return nullptr;
}

}  // namespace dtesk
