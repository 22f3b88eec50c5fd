// The ZAQKYN layout: a project is the set of files ABC.RZT (program), ABC.HUB, ABC.HUJ and ABC.VAN
// to ABC.VAS in one directory. Only those seven kinds are valid; the other rows keep the strings
// that the listing still composes patterns from.

#include "dtesk/tables.h"
#include "formats/zaqky/layout.h"
#include "formats/zaqky/zaqky_file_handler_members.h"
#include "module/factory.h"

// Generates the template's members for this class here, because their bodies are visible only
// where the members header is included.
template class ZaqkyFileHandler<VEZTeskZAQKYNFileHandler>;

// The row index is the kind number, so rows may be changed in place but not inserted, removed or
// reordered. The array size is fixed at 93: leaving out a row at the end would still compile and
// give a row of null strings. Rows 1 and 3 have fixed names, so the listing ignores the caller's
// list for them. The extensions of valid rows must match kProjectExtensions in letter case too, or
// the descriptor loses those kinds.
const S_RawFileInf VEZTeskZAQKYNFileHandler::m_lpbExpName[93] = {
    // bValid, lpszDir, lpszName, lpszExt, wConverter, wNextKind
    {FALSE, "", nullptr, "", 0, 0},               // 0
    {FALSE, "", "param", ".syf", 0, 0},           // 1
    {FALSE, "", nullptr, "", 0, 0},               // 2
    {FALSE, "", "autoexec", ".nej", 0, 0},        // 3
    {FALSE, "", nullptr, "", 0, 0},               // 4
    {TRUE, "", nullptr, ".RZT", 0, 0},            // 5
    {FALSE, "", nullptr, "", 0, 0},               // 6
    {FALSE, "", nullptr, ".bic", 0, 0},           // 7
    {FALSE, "", nullptr, "", 0, 0},               // 8
    {FALSE, "", nullptr, "", 0, 0},               // 9
    {FALSE, "", nullptr, "", 0, 0},               // 10
    {FALSE, "", nullptr, "", 0, 0},               // 11
    {FALSE, "", nullptr, "", 0, 0},               // 12
    {FALSE, "", nullptr, "", 0, 0},               // 13
    {FALSE, "", nullptr, "", 0, 0},               // 14
    {FALSE, "", nullptr, "", 0, 0},               // 15
    {FALSE, "lib\\", nullptr, ".cuv", 0, 0},      // 16
    {FALSE, "lib\\", nullptr, ".bic", 0, 0},      // 17
    {FALSE, "", nullptr, "", 0, 0},               // 18
    {FALSE, "", nullptr, "", 0, 0},               // 19
    {FALSE, "", nullptr, "", 0, 0},               // 20
    {FALSE, "", nullptr, "", 0, 0},               // 21
    {FALSE, "mac\\", nullptr, ".cuv", 0, 0},      // 22
    {FALSE, "mac\\", nullptr, ".bic", 0, 0},      // 23
    {FALSE, "", nullptr, "", 0, 0},               // 24
    {FALSE, "", nullptr, "", 0, 0},               // 25
    {FALSE, "", nullptr, "", 0, 0},               // 26
    {FALSE, "", nullptr, "", 0, 0},               // 27
    {FALSE, "pat\\", nullptr, ".cyx", 0, 0},      // 28
    {FALSE, "", nullptr, "", 0, 0},               // 29
    {FALSE, "", nullptr, "", 0, 0},               // 30
    {FALSE, "", nullptr, "", 0, 0},               // 31
    {FALSE, "sfc\\", nullptr, ".jyc", 0, 0},      // 32
    {FALSE, "sfc\\", nullptr, ".muv", 0, 0},      // 33
    {FALSE, "lib.act\\", nullptr, ".xop", 0, 0},  // 34
    {FALSE, "lib.act\\", nullptr, ".zeb", 0, 0},  // 35
    {FALSE, "", nullptr, "", 0, 0},               // 36
    {FALSE, "", nullptr, "", 0, 0},               // 37
    {FALSE, "", nullptr, "", 0, 0},               // 38
    {FALSE, "", nullptr, "", 0, 0},               // 39
    {FALSE, "mac.act\\", nullptr, ".xop", 0, 0},  // 40
    {FALSE, "mac.act\\", nullptr, ".zeb", 0, 0},  // 41
    {FALSE, "", nullptr, "", 0, 0},               // 42
    {FALSE, "", nullptr, "", 0, 0},               // 43
    {FALSE, "", nullptr, "", 0, 0},               // 44
    {FALSE, "", nullptr, "", 0, 0},               // 45
    {FALSE, "pat.act\\", nullptr, ".pej", 0, 0},  // 46
    {FALSE, "lib.trn\\", nullptr, ".xop", 0, 0},  // 47
    {FALSE, "lib.trn\\", nullptr, ".zeb", 0, 0},  // 48
    {FALSE, "", nullptr, "", 0, 0},               // 49
    {FALSE, "", nullptr, "", 0, 0},               // 50
    {FALSE, "", nullptr, "", 0, 0},               // 51
    {FALSE, "", nullptr, "", 0, 0},               // 52
    {FALSE, "mac.trn\\", nullptr, ".xop", 0, 0},  // 53
    {FALSE, "mac.trn\\", nullptr, ".zeb", 0, 0},  // 54
    {FALSE, "", nullptr, "", 0, 0},               // 55
    {FALSE, "", nullptr, "", 0, 0},               // 56
    {FALSE, "", nullptr, "", 0, 0},               // 57
    {FALSE, "", nullptr, "", 0, 0},               // 58
    {FALSE, "pat.trn\\", nullptr, ".pej", 0, 0},  // 59
    {FALSE, "", nullptr, ".rik", 0, 0},           // 60
    {FALSE, "", nullptr, ".vys", 0, 0},           // 61
    {FALSE, "", nullptr, ".toj", 0, 0},           // 62
    {FALSE, "", nullptr, ".tah", 0, 0},           // 63
    {TRUE, "", nullptr, ".HUB", 0, 0},            // 64
    {TRUE, "", nullptr, ".HUJ", 0, 0},            // 65
    {FALSE, "", nullptr, ".myx", 0, 0},           // 66
    {TRUE, "", nullptr, ".VAN", 0, 0},            // 67
    {TRUE, "", nullptr, ".VAP", 0, 0},            // 68
    {TRUE, "", nullptr, ".VAQ", 0, 0},            // 69
    {TRUE, "", nullptr, ".VAS", 0, 0},            // 70
    {FALSE, "", nullptr, ".nev", 0, 0},           // 71
    {FALSE, "", nullptr, ".zux", 0, 0},           // 72
    {FALSE, "", nullptr, "", 0, 0},               // 73
    {FALSE, "", nullptr, "", 0, 0},               // 74
    {FALSE, "", nullptr, ".str", 0, 0},           // 75
    {FALSE, "", nullptr, "", 0, 0},               // 76
    {FALSE, "", nullptr, ".zux", 0, 0},           // 77
    {FALSE, "", nullptr, ".hyf", 0, 0},           // 78
    {FALSE, "", nullptr, "", 0, 0},               // 79
    {FALSE, "", nullptr, ".xur", 0, 0},           // 80
    {FALSE, "", nullptr, ".duz", 0, 0},           // 81
    {FALSE, "", nullptr, ".miv", 0, 0},           // 82
    {FALSE, "", nullptr, "", 0, 0},               // 83
    {FALSE, "", nullptr, ".zyh", 0, 0},           // 84
    {FALSE, "", nullptr, ".tuv", 0, 0},           // 85
    {FALSE, "", nullptr, ".yoz", 0, 0},           // 86
    {FALSE, "", nullptr, "", 0, 0},               // 87
    {FALSE, "", nullptr, "", 0, 0},               // 88
    {FALSE, "", nullptr, "", 0, 0},               // 89
    {FALSE, "", nullptr, "", 0, 0},               // 90
    {FALSE, "", nullptr, "", 0, 0},               // 91
    {FALSE, "", nullptr, "", 0, 0},               // 92
};
// A reference, not a copy: both names denote the same ten rows, so a change to the shared table
// reaches this class as well. It binds only while the two row types are the same type.
const S_ZaqkynCpuTypeInfo (&VEZTeskZAQKYNFileHandler::m_ZaqkynCpuTypeInfo)[10] =
    dtesk::zaqky::kCpuTypeInfo;

namespace {

// A path names a project file when it ends with one of these; the existence test of a base path
// tries them in this order.
constexpr LPCSTR kProjectExtensions[] = {".RZT", ".HUB", ".VAN", ".VAP", ".VAQ", ".VAS"};
// The archive-bit search of a folder looks for ".VAS" files before ".VAQ" files.
constexpr LPCSTR kFolderSearchOrder[] = {".RZT", ".HUB", ".VAN", ".VAP", ".VAS", ".VAQ"};

}  // namespace

// .HUJ is a valid kind but stands in neither extension list, so ABC.HUJ alone does not make ABC a
// project. The order of the lists does not alter the yes-or-no answer of either test, only which
// file is looked for first; it does set the order of the descriptor's project-file kinds.
const dtesk::zaqky::Layout& VEZTeskZAQKYNFileHandler::FileLayout() {
  // The layout stores pointers and spans, not copies, so the arrays behind it must live as long as
  // the program does.
  static const dtesk::zaqky::Layout layout{m_lpbExpName, m_ZaqkynCpuTypeInfo, kProjectExtensions,
                                           kFolderSearchOrder};
  return layout;
}

// The engine reaches the rows of the handler's own table by its first row.
VEZTeskZAQKYNFileHandler::VEZTeskZAQKYNFileHandler() {
  // Layout::kinds holds only the address of the first row, and ListingPattern passes that address
  // to KindRow without a length. Here m_lpbExpName is still an array whose type carries the 93
  // rows, so the table is made known before a member of the object can ask for a row.
  dtesk::engine::KnowKindTable(dtesk::engine::TableOf(m_lpbExpName));
}
// The tables and the layout are static and shared by all objects of the class, so there is nothing
// of its own to release.
VEZTeskZAQKYNFileHandler::~VEZTeskZAQKYNFileHandler() = default;

BOOL VEZTeskZAQKYNFileHandler::GetZaqkynAttr(unsigned char* folder, USHORT* cpuType, CString* title,
                                             CString* folderTag, int* isFolder) {
  return dtesk::zaqky::ExamineFolder(FileLayout(), reinterpret_cast<const char*>(folder), cpuType,
                                     title, *folderTag, isFolder);
}

// Expects a path without extension: for C:\WORK\ABC it tries ABC.RZT, then ABC.HUB and so on, and
// stops at the first that exists. Given C:\WORK\ABC.RZT it would look for ABC.RZT.RZT. Only
// existence is tested, not whether the file can be read.
BOOL VEZTeskZAQKYNFileHandler::GetZaqkynAttr2(unsigned char* basePath) {
  return dtesk::zaqky::HasProjectFile(FileLayout(), reinterpret_cast<const char*>(basePath));
}

// C linkage keeps C++ name mangling off the exported name, so a host can look it up as written.
// The type of the pointer argument alone tells MakeHandler which class to create.
extern "C" DTESK_API int GetDTeskZAQKYNFileHandlerObject(VEZTeskZAQKYNFileHandler** handler) {
  return dtesk::module::MakeHandler(handler);
}
