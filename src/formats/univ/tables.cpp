/*
 * Defines the kind table of the UNIV handler, in which a kind number is simply the index of its
 * row. Two rows are valid, 0 and 121; the rest are fillers that hold these two at their places.
 * Adding or dropping a filler before row 121 would change the number by which callers ask for
 * cabinet files.
 */
#include "dtesk/tables.h"
#include "dtesk/univ_file_handler.h"

namespace {

// Its FALSE marks the row invalid, so the descriptor's search for cabinet kinds passes over it
// without comparing the extension.
constexpr S_RawFileInf kNone{FALSE, "", nullptr, "", 0, 0};

}  // namespace

// Files lie directly in the directory given as project path; no kind has a fixed name.
// clang-format off
const S_RawFileInf VEZTeskUNIVFileHandler::m_lpbExpName[] = {
    /*       0 */ {TRUE, "", nullptr, "", 0, 0},  // entries without extension
    /*     1-8 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*    9-16 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   17-24 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   25-32 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   33-40 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   41-48 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   49-56 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   57-64 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   65-72 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   73-80 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   81-88 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*   89-96 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*  97-104 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /* 105-112 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /* 113-120 */ kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    /*     121 */ {TRUE, "", nullptr, ".cab", 0, 0},  // cabinet files
    /* 122-127 */ kNone, kNone, kNone, kNone, kNone, kNone,
};
// clang-format on
