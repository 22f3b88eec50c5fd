/*
 * Holds the two constant tables that drive the ZAQM handler. The first is indexed by kind number
 * and gives a kind's directory and extension, so a row's position is its meaning. The second
 * describes a whole project as a walk through directories: a "\Body" row opens a level, a second
 * "\Body" row with ";" closes it, and the rows between belong to that level. Neither table is
 * derived from the other, so a new kind may need a row in both.
 */
#include "dtesk/tables.h"
#include "dtesk/zaqm_file_handler.h"

// The ZAQM tables. No kind has a fixed name, a converter or a next kind.

namespace {

// Apart from kProject, these are relative paths that end with a backslash, while the levels of the
// project table begin with one: "Resource\Pou\Body\" here is the nested "\Resource", "\Pou" and
// "\Body" there.
constexpr const char* kProject = "";
constexpr const char* kResource = "Resource\\";
// A kind stored here needs its pattern under "\Body" in the project table, or project-wide copying
// and deleting would not name its files. Kind 5 with ".haj" pairs with "*.haj".
constexpr const char* kBody = "Resource\\Pou\\Body\\";
// For ".xyj" and ".myc" the project table names the single files "autoexec.xyj" and
// "00000000.myc", while kinds 3 and 4 go by extension.
constexpr const char* kOthers = "Resource\\Others\\";
// The lib and mac directories have blocks of six rows in the same extension order, so adding 6 to
// a lib kind gives its mac partner: 16 is ".cuv" in "lib\" and 22 is ".cuv" in "mac\". The project
// table has no level for these directories.
constexpr const char* kLib = "lib\\";
constexpr const char* kMac = "mac\\";
// The act blocks start at 34 and 40, the trn blocks at 47 and 53. The unused kind 46 lies between
// them, so an act kind and its trn partner are 13 apart, not 12.
constexpr const char* kLibAct = "lib.act\\";
constexpr const char* kMacAct = "mac.act\\";
constexpr const char* kLibTrn = "lib.trn\\";
constexpr const char* kMacTrn = "mac.trn\\";

// Builds the row of a kind in use: Kind(kBody, ".haj") gives {TRUE, "Resource\Pou\Body\", nullptr,
// ".haj", 0, 0}. Being constexpr, it lets the table be filled at compile time, so code that runs
// during static initialisation already sees complete rows.
constexpr S_RawFileInf Kind(const char* directory, const char* extension) {
  return S_RawFileInf{TRUE, directory, nullptr, extension, 0, 0};
}
// Fills the numbers without a kind and is told from a used row by its leading FALSE. These rows
// hold the places of the later ones: without the one at 17, number 18 would mean ".nyc" instead of
// ".niz".
constexpr S_RawFileInf kNone{FALSE, "", nullptr, "", 0, 0};

}  // namespace

// Kind 0 has no extension: it stands for every entry of "Resource\Others\".
// clang-format off
const S_RawFileInf VEZTeskZAQMFileHandler::m_lpbExpName[] = {
    /*       0 */ Kind(kOthers, ""),
    /*       1 */ Kind(kResource, ".vuf"),
    /*       2 */ kNone,
    /*       3 */ Kind(kOthers, ".xyj"),
    /*       4 */ Kind(kOthers, ".myc"),
    /*       5 */ Kind(kBody, ".haj"),
    /*       6 */ Kind(kBody, ".jaz"),
    /*       7 */ Kind(kBody, ".fuj"),
    /*       8 */ Kind(kBody, ".xim"),
    /*       9 */ Kind(kBody, ".caz"),
    /*      10 */ Kind(kBody, ".cuz"),
    /*      11 */ Kind(kBody, ".mec"),
    /*      12 */ Kind(kBody, ".myf"),
    /*      13 */ Kind(kBody, ".nyr"),
    /*      14 */ Kind(kBody, ".vyd"),
    /*      15 */ Kind(kBody, ".mir"),
    /*      16 */ Kind(kLib, ".cuv"),
    /*      17 */ kNone,
    /*      18 */ Kind(kLib, ".niz"),
    /*      19 */ Kind(kLib, ".nyc"),
    /*      20 */ Kind(kLib, ".kyv"),
    /*      21 */ Kind(kLib, ".vax"),
    /*      22 */ Kind(kMac, ".cuv"),
    /*      23 */ kNone,
    /*      24 */ Kind(kMac, ".niz"),
    /*      25 */ Kind(kMac, ".nyc"),
    /*      26 */ Kind(kMac, ".kyv"),
    /*      27 */ Kind(kMac, ".vax"),
    /*   28-33 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*      34 */ Kind(kLibAct, ".xop"),
    /*      35 */ kNone,
    /*      36 */ Kind(kLibAct, ".niz"),
    /*      37 */ Kind(kLibAct, ".nyc"),
    /*      38 */ Kind(kLibAct, ".kyv"),
    /*      39 */ Kind(kLibAct, ".vax"),
    /*      40 */ Kind(kMacAct, ".xop"),
    /*      41 */ kNone,
    /*      42 */ Kind(kMacAct, ".niz"),
    /*      43 */ Kind(kMacAct, ".nyc"),
    /*      44 */ Kind(kMacAct, ".kyv"),
    /*      45 */ Kind(kMacAct, ".vax"),
    /*      46 */ kNone,
    /*      47 */ Kind(kLibTrn, ".xop"),
    /*      48 */ kNone,
    /*      49 */ Kind(kLibTrn, ".niz"),
    /*      50 */ Kind(kLibTrn, ".nyc"),
    /*      51 */ Kind(kLibTrn, ".kyv"),
    /*      52 */ Kind(kLibTrn, ".vax"),
    /*      53 */ Kind(kMacTrn, ".xop"),
    /*      54 */ kNone,
    /*      55 */ Kind(kMacTrn, ".niz"),
    /*      56 */ Kind(kMacTrn, ".nyc"),
    /*      57 */ Kind(kMacTrn, ".kyv"),
    /*      58 */ Kind(kMacTrn, ".vax"),
    /*   59-63 */ kNone, kNone, kNone, kNone, kNone,
    /*      64 */ Kind(kOthers, ".cux"),
    /*      65 */ Kind(kOthers, ".cyf"),
    /*      66 */ Kind(kBody, ".maz"),
    /*      67 */ Kind(kOthers, ".bax"),
    /*      68 */ Kind(kOthers, ".pyj"),
    /*      69 */ Kind(kOthers, ".dov"),
    /*      70 */ Kind(kOthers, ".dyh"),
    /*      71 */ Kind(kOthers, ".jek"),
    /*      72 */ Kind(kOthers, ".jek"),
    /*      73 */ Kind(kOthers, ".fyz"),
    /*      74 */ Kind(kOthers, ".fyz"),
    /*      75 */ Kind(kOthers, ".dic"),
    /*      76 */ Kind(kOthers, ".dic"),
    /*   77-82 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   83-85 */ kNone, kNone, kNone,
    /*      86 */ Kind(kProject, ".fok"),
    /*   87-92 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   93-98 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*  99-104 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /* 105-110 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /* 111-116 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /* 117-119 */ kNone, kNone, kNone,
    /*     120 */ Kind(kBody, ".zot"),
    /*     121 */ kNone,
    /*     122 */ Kind(kBody, ".mih"),
    /* 123-125 */ kNone, kNone, kNone,
    /*     126 */ Kind(kBody, ".fyk"),
    /*     127 */ Kind(kBody, ".xef"),
    /*     128 */ Kind(kOthers, ".dym"),
};
// clang-format on
// What belongs to a project, level by level, for clearing, copying and deleting it. The "Kuz"
// level is optional: a project without it copies without error and leaves no empty "Kuz" behind.
// "ProjectDB.mdb" and the Resource levels must be there for a copy to succeed.
const S_PrjFileWild VEZTeskZAQMFileHandler::m_lpbPrjFileWild[] = {
    {nullptr, "ZaqmDupFile", 0, 1, 0},  // cleared with the project, never copied
    {nullptr, "ZAQM.SOM", 0, 0, 0},
    {nullptr, "ZAQM.NIF", 0, 0, 0},
    {nullptr, "Project.INF", 0, 0, 0},
    {nullptr, "ProjectDB.mdb", 0, 0, 1},
    {nullptr, "Project.rif", 0, 0, 0},
    {nullptr, "Project.cyp", 0, 0, 0},
    {"\\Kuz", "", 0, 0, 0},
    {nullptr, "Zaqm.xiz", 0, 0, 0},
    {nullptr, "01.kuz", 0, 0, 0},
    {nullptr, "02.kuz", 0, 0, 0},
    {nullptr, "03.kuz", 0, 0, 0},
    {nullptr, "04.kuz", 0, 0, 0},
    {nullptr, "05.kuz", 0, 0, 0},
    {"\\Kuz", ";", 0, 0, 0},
    {"\\Resource", "", 0, 0, 1},
    {nullptr, "param.vuf", 0, 0, 0},
    {nullptr, "iparam.vuf", 0, 0, 0},
    {"\\Pou", "", 0, 0, 1},
    {"\\Body", "", 0, 0, 1},
    {nullptr, "*.haj", 0, 0, 0},
    {nullptr, "*.jaz", 0, 0, 0},
    {nullptr, "*.fuj", 0, 0, 0},
    {nullptr, "*.maz", 0, 0, 0},
    {nullptr, "*.xim", 0, 0, 0},
    {nullptr, "*.caz", 0, 0, 0},
    {nullptr, "*.cuz", 0, 0, 0},
    {nullptr, "*.mec", 0, 0, 0},
    {nullptr, "*.fyk", 0, 0, 0},
    {nullptr, "*.xef", 0, 0, 0},
    {nullptr, "*.myf", 0, 0, 0},
    {nullptr, "*.nyr", 0, 0, 0},
    {nullptr, "*.vyd", 0, 0, 0},
    {nullptr, "*.mir", 0, 0, 0},
    {nullptr, "*.zot", 0, 0, 0},
    {nullptr, "*.mih", 0, 0, 0},
    {"\\Body", ";", 0, 0, 0},
    {"\\Pou", ";", 0, 0, 0},
    {"\\Others", "", 0, 0, 1},
    {nullptr, "autoexec.xyj", 0, 0, 0},
    {nullptr, "*.cux", 0, 0, 0},
    {nullptr, "*.cyf", 0, 0, 0},
    {nullptr, "*.bax", 0, 0, 0},
    {nullptr, "*.pyj", 0, 0, 0},
    {nullptr, "*.dov", 0, 0, 0},
    {nullptr, "*.dyh", 0, 0, 0},
    {nullptr, "*.jek", 0, 0, 0},
    {nullptr, "*.fyz", 0, 0, 0},
    {nullptr, "*.cuk", 0, 0, 0},
    {nullptr, "*.zam", 0, 0, 0},
    {nullptr, "*.str", 0, 0, 0},
    {nullptr, "*.rox", 0, 0, 0},
    {nullptr, "*.kap", 0, 0, 0},
    {nullptr, "*.haf", 0, 0, 0},
    {nullptr, "*.jyt", 0, 0, 0},
    {nullptr, "*.toj", 0, 0, 0},
    {nullptr, "*.vys", 0, 0, 0},
    {nullptr, "00000000.myc", 0, 0, 0},
    {nullptr, "*.dym", 0, 0, 0},
    {nullptr, "projinfo.w32", 0, 0, 0},
    {"\\Others", ";", 0, 0, 0},
    {"\\Resource", ";", 0, 0, 0},
    {nullptr, nullptr, 0, 0, 0},  // end of the table
};
