#include <cstdlib>

#include "formats/zaqe/zaqe_file_handler.h"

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

bool EndsSearchNormally(DWORD error, DWORD endError) { return error == 0 || error == endError; }

}  // namespace

int VEZTeskZAQEFileHandler::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
    using namespace dtesk::reporting;
    return Reporting(*this, kind, [&]() -> int {
        list->RemoveAll();
        for (const S_RawFileInf* row : ListingRows(m_lpbExpName, kind)) {
            const CString pattern = SearchPattern(*row, *projectPath);
            CFileFind finder;
            BOOL more = finder.FindFile(pattern);
            if (!more) {
                const DWORD error = GetLastError();
                if (EndsSearchNormally(error, ERROR_FILE_NOT_FOUND)) continue;
                RecordOsFailure(*this, static_cast<LONG>(error), pattern, kind);
                return FALSE;
            }
            while (more) {
                more = finder.FindNextFile();
                if (!more) {
                    // The entry just reached is the last one; it counts only if the search ended
                    // normally.
                    const DWORD error = GetLastError();
                    if (!EndsSearchNormally(error, ERROR_NO_MORE_FILES)) {
                        list->RemoveAll();
                        RecordOsFailure(*this, static_cast<LONG>(error), pattern, kind);
                        return FALSE;
                    }
                }
                CString title = finder.GetFileTitle();
                title.MakeUpper();
                CString converted;
                if (!ConvertFileNameE2M(&title, &converted, kind)) return FALSE;
                if (IsListed(converted, kind)) list->Add(std::move(converted));
            }
        }
        return TRUE;
    });
}
