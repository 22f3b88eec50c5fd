// The search pattern of a ZAQKY listing.

#include "dtesk/error_codes.h"
#include "dtesk/tables.h"
#include "formats/zaqky/layout.h"
#include "interface/reporting.h"

namespace dtesk::zaqky {

BOOL ListingPattern(VEZTeskErrorHandler& errors, const Layout& layout, SHORT kind,
                    const CString& projectPath, const CStringArray& list, CString* pattern) {
  const S_RawFileInf* row = engine::KindRow(layout.kinds, kind);
  // Tested before the lambda runs, because the lambda dereferences the row; *pattern stays
  // untouched on this path.
  if (row == nullptr) {
    reporting::RecordCode(errors, dtesk::errors::kInvalidKind);
    return FALSE;
  }
  return reporting::Reporting(errors, kind, [&]() -> int {
    if (row->lpszName != nullptr) {
      *pattern = projectPath + row->lpszDir + row->lpszName + row->lpszExt;
    } else if (!list.IsEmpty()) {
      *pattern = projectPath + list[0] + row->lpszExt;
    } else {
      *pattern = projectPath + row->lpszExt;
    }
    return TRUE;
  });
}

}  // namespace dtesk::zaqky
