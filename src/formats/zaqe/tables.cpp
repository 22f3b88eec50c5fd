#include "dtesk/tables.h"
#include "dtesk/zaqe_file_handler.h"

// The ZAQE tables. Model names are those of the controller family that ZAQE projects target; the
// configuration files store the PC name, PC flag and extended name in fixed-width fields, so their
// widths (3, 2, 3) and the sets of rows that share a value are part of the file format.

namespace {

constexpr S_RawFileInf Kind(const char* name, const char* extension, WORD nextKind) {
  return S_RawFileInf{TRUE, "", name, extension, 0, nextKind};
}
constexpr S_RawFileInf kNone{FALSE, "", nullptr, "", 0, 0};
constexpr S_RawFileInf kUnusedStr{FALSE, "", nullptr, ".str", 0, 0};

}  // namespace

// Every file lies directly in the project directory. A row without a name and with a next kind
// heads a group: listing it lists its members in chain order.
// clang-format off
const S_RawFileInf VEZTeskZAQEFileHandler::m_lpbExpName[] = {
    /*       0 */ Kind(nullptr, "", 0),              // every entry of the project directory
    /*       1 */ Kind("param", ".bin", 0),
    /*       2 */ Kind("netpara", ".bin", 0),
    /*     3-4 */ kNone, kNone,
    /*       5 */ Kind(nullptr, ".bin", 96),         // group 96 to 99
    /*    6-11 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   12-17 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   18-23 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   24-28 */ kNone, kNone, kNone, kNone, kNone,
    /*      29 */ Kind(nullptr, ".bin", 100),        // group 100 to 101
    /*      30 */ Kind(nullptr, ".bin", 102),        // group 102 to 105
    /*      31 */ Kind(nullptr, ".bin", 106),        // group 106 to 109
    /*   32-37 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   38-43 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   44-49 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   50-55 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   56-61 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   62-63 */ kNone, kNone,
    /*      64 */ Kind(nullptr, ".bin", 110),        // group 110 to 115
    /*   65-66 */ kNone, kNone,
    /*      67 */ Kind(nullptr, ".dev", 0),
    /*   68-70 */ kNone, kNone, kNone,
    /*      71 */ Kind(nullptr, ".str", 0),
    /*      72 */ kUnusedStr,                        // not valid; keeps the extension ".str"
    /*   73-76 */ kNone, kNone, kNone, kNone,
    /*      77 */ Kind(nullptr, ".stl", 0),
    /*      78 */ kNone,
    /*      79 */ Kind(nullptr, ".mtr", 0),
    /*   80-85 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   86-91 */ kNone, kNone, kNone, kNone, kNone, kNone,
    /*   92-95 */ kNone, kNone, kNone, kNone,
    /*      96 */ Kind("msequenc", ".bin", 97),
    /*      97 */ Kind("ssequenc", ".bin", 98),
    /*      98 */ Kind("tsequenc", ".bin", 99),
    /*      99 */ Kind("usequenc", ".bin", 0),
    /*     100 */ Kind("mmicro", ".bin", 101),
    /*     101 */ Kind("smicro", ".bin", 0),
    /*     102 */ Kind("mstatem", ".bin", 103),
    /*     103 */ Kind("sstatem", ".bin", 104),
    /*     104 */ Kind("tstatem", ".bin", 105),
    /*     105 */ Kind("ustatem", ".bin", 0),
    /*     106 */ Kind("mnote", ".bin", 107),
    /*     107 */ Kind("snote", ".bin", 108),
    /*     108 */ Kind("tnote", ".bin", 109),
    /*     109 */ Kind("unote", ".bin", 0),
    /*     110 */ Kind("kanjicom", ".bin", 111),
    /*     111 */ Kind("newcom", ".bin", 112),
    /*     112 */ Kind("newcom2", ".bin", 113),
    /*     113 */ Kind("newcom3", ".bin", 114),
    /*     114 */ Kind("newcom4", ".bin", 115),
    /*     115 */ Kind("kanacom", ".bin", 0),
    /*     116 */ Kind("sfc*", ".bin", 0),           // numbered: only sfc0 to sfc255 are listed
    /*     117 */ Kind("sfct*", ".bin", 0),          // numbered: only sfct0 to sfct255 are listed
    /*     118 */ Kind("sfcbttl", ".bin", 0),
};
// clang-format on
// Lookups by host code take the first row of that code, so rows 17 to 20 and 25 to 29 are reached
// only by the reverse lookup: 17/18 and 19/20 are language pairs (the same names mean code 2 or 14
// under the host language "Japanese", 17 or 18 under any other), 25 to 29 the motion controllers
// as "HOBT.CNF" names them.
const S_ZaqeCpuTypeInfo VEZTeskZAQEFileHandler::m_ZaqeCpuTypeInfo[] = {
    //  code  PC name  flag  ext. name   model name   language
    {1, "A10", "10", "XA1", "ZC-100", ' '},
    {3, "B2 ", "40", "XB ", "ZC-300", ' '},
    {4, "C10", "10", "XC1", "ZC-400", ' '},
    {5, "D2 ", "10", "XD ", "ZC-500", ' '},
    {17, "D2 ", "10", "XD ", "ZC-500E", ' '},
    {6, "E2 ", "20", "XE ", "ZC-600", ' '},
    {18, "E2 ", "20", "XE ", "ZC-600E", ' '},
    {8, "F10", "30", "XF1", "ZC-800", ' '},
    {9, "G10", "30", "XG1", "ZC-900", ' '},
    {10, "F10", "30", "XF2", "ZC-1000", ' '},
    {11, "G10", "30", "XG2", "ZC-1100", ' '},
    {19, "G10", "30", "XG2", "ZC-1100", ' '},
    {20, "G10", "30", "XG2", "ZC-1100", ' '},
    {12, "H10", "30", "XH1", "ZC-1200", ' '},
    {13, "G10", "30", "XG3", "ZC-1300", ' '},
    {15, "J10", "20", "XJ1", "ZC-1500", ' '},
    {16, "K10", "10", "XK1", "ZC-1600", ' '},
    {2, "L10", "10", "XL1", "ZC-200J", 'J'},
    {17, "L10", "10", "XL1", "", 'O'},
    {14, "M10", "20", "XM1", "ZC-1400J", 'J'},
    {18, "M10", "20", "XM1", "", 'O'},
    {23, "G10", "30", "XG2", "ZC-2300", ' '},
    {24, "G10", "30", "XG2", "ZC-2400", ' '},
    {22, "E2 ", "20", "XE ", "ZC-2200", ' '},
    {21, "E2 ", "20", "XE ", "ZC-2100", ' '},
    {23, "", "", "MCU3200", "", ' '},
    {23, "", "", "MCU3200E", "", ' '},
    {24, "", "", "MCU3264", "", ' '},
    {22, "", "", "MCU0816", "", ' '},
    {21, "", "", "MCU0416", "", ' '},
    {0, nullptr, nullptr, nullptr, nullptr, ' '},
};

// The complete "HOBT.CNF" of each motion controller: LF-ended lines, the model name after "CPU="
// being the extended name of that controller's motion row above.
const S_ZaqeMotionTypeInfo VEZTeskZAQEFileHandler::m_ZaqeMotionDataInfo[] = {
    {23, "CPU=MCU3200\nOS=MCOS3\nAXIS=32\nBLOCK=64\n"},
    {24, "CPU=MCU3264\nOS=MCOS3\nAXIS=32\nBLOCK=64\n"},
    {22, "CPU=MCU0816\nOS=MCOS3\nAXIS=8\nBLOCK=16\n"},
    {21, "CPU=MCU0416\nOS=MCOS3\nAXIS=4\nBLOCK=16\n"},
    {0, nullptr},
};

// Host program names and the ZAQE titles they stand for; a row applies to its group-head kind only.
const S_ZaqePrgNameInfo VEZTeskZAQEFileHandler::m_ZaqePrgNameInfo[] = {
    {"MAIN", "MSEQUENC", 5}, {"SUB1", "SSEQUENC", 5}, {"SUB2", "TSEQUENC", 5},
    {"SUB3", "USEQUENC", 5}, {"MAIN", "MMICRO", 29},  {"SUB1", "SMICRO", 29},
    {"MAIN", "MSTATEM", 30}, {"SUB1", "SSTATEM", 30}, {"SUB2", "TSTATEM", 30},
    {"SUB3", "USTATEM", 30}, {"MAIN", "MNOTE", 31},   {"SUB1", "SNOTE", 31},
    {"SUB2", "TNOTE", 31},   {"SUB3", "UNOTE", 31},   {nullptr, nullptr, 0},
};
