#include "formats/zaqe/file_list.h"

#include <cstdlib>

#include "dtesk/error_codes.h"
#include "dtesk/tables.h"
#include "dtesk/zaqe_file_handler.h"
#include "interface/reporting.h"

namespace {

// Kinds whose names carry a number after a fixed prefix ("SFC12", "SFCT3"): only the numbers 0 to
// 255 are listed, 0 only when written as a single "0".
struct NumberedKind {
  SHORT kind;
  int prefixLength;
};
constexpr NumberedKind kNumberedKinds[] = {{116, 3}, {117, 4}};

bool HasListedNumber(const CString& name, int prefixLength) {
  const CString digits = name.Mid(prefixLength);
  const long number = std::strtol(digits, nullptr, 10);
  return (number >= 1 && number <= 255) || (number == 0 && digits == "0");
}

bool IsListed(const CString& name, SHORT requestedKind) {
  for (const NumberedKind& numbered : kNumberedKinds) {
    if (numbered.kind == requestedKind) return HasListedNumber(name, numbered.prefixLength);
  }
  return true;
}

}  // namespace

bool dtesk::zaqe::ListsEveryTitle(SHORT kind) {
  for (const NumberedKind& numbered : kNumberedKinds) {
    if (numbered.kind == kind) return false;
  }
  return true;
}

// Rows that are not valid are listed too; a kind outside the table has no row and is refused.
int VEZTeskZAQEFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
  if (dtesk::engine::KindRow(m_lpbExpName, kind) == nullptr) {
    list->RemoveAll();
    dtesk::reporting::RecordCode(*this, dtesk::errors::kInvalidKind);
    return FALSE;
  }
  return dtesk::reporting::Reporting(*this, kind, [&]() -> int {
    list->RemoveAll();
    for (const S_RawFileInf* row : ListingRows(m_lpbExpName, kind)) {
      const int first = list->GetSize();
      if (!AppendSearchTitles(SearchPattern(*row, *projectPath), kind, list)) return FALSE;
      // The titles just found, in host terms, keeping only the listed numbers.
      int kept = first;
      for (int index = first; index < list->GetSize(); ++index) {
        CString converted;
        if (!ConvertFileNameE2M(&list->ElementAt(index), &converted, kind)) return FALSE;
        if (IsListed(converted, kind)) list->ElementAt(kept++) = std::move(converted);
      }
      list->SetSize(kept);
    }
    return TRUE;
  });
}
