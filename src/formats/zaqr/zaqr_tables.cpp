// The constant tables of the ZAQR handler.

#include "dtesk/tables.h"
#include "dtesk/zaqr_file_handler.h"

// File kinds 0 to 92. No kind converts and none is linked to another.
const S_RawFileInf VEZTeskZAQRFileHandler::m_lpbExpName[93] = {
    {TRUE, "", nullptr, "", 0, 0},               // 0
    {TRUE, "", "param", ".syf", 0, 0},           // 1
    {FALSE, "", nullptr, "", 0, 0},              // 2
    {TRUE, "", "autoexec", ".nej", 0, 0},        // 3
    {FALSE, "", nullptr, "", 0, 0},              // 4
    {TRUE, "", nullptr, ".cuv", 0, 0},           // 5
    {FALSE, "", nullptr, "", 0, 0},              // 6
    {TRUE, "", nullptr, ".bic", 0, 0},           // 7
    {FALSE, "", nullptr, "", 0, 0},              // 8
    {FALSE, "", nullptr, "", 0, 0},              // 9
    {FALSE, "", nullptr, "", 0, 0},              // 10
    {FALSE, "", nullptr, "", 0, 0},              // 11
    {FALSE, "", nullptr, "", 0, 0},              // 12
    {FALSE, "", nullptr, "", 0, 0},              // 13
    {FALSE, "", nullptr, "", 0, 0},              // 14
    {FALSE, "", nullptr, "", 0, 0},              // 15
    {TRUE, "lib\\", nullptr, ".cuv", 0, 0},      // 16
    {TRUE, "lib\\", nullptr, ".bic", 0, 0},      // 17
    {FALSE, "", nullptr, "", 0, 0},              // 18
    {FALSE, "", nullptr, "", 0, 0},              // 19
    {FALSE, "", nullptr, "", 0, 0},              // 20
    {FALSE, "", nullptr, "", 0, 0},              // 21
    {TRUE, "mac\\", nullptr, ".cuv", 0, 0},      // 22
    {TRUE, "mac\\", nullptr, ".bic", 0, 0},      // 23
    {FALSE, "", nullptr, "", 0, 0},              // 24
    {FALSE, "", nullptr, "", 0, 0},              // 25
    {FALSE, "", nullptr, "", 0, 0},              // 26
    {FALSE, "", nullptr, "", 0, 0},              // 27
    {TRUE, "pat\\", nullptr, ".cyx", 0, 0},      // 28
    {FALSE, "", nullptr, "", 0, 0},              // 29
    {FALSE, "", nullptr, "", 0, 0},              // 30
    {FALSE, "", nullptr, "", 0, 0},              // 31
    {TRUE, "sfc\\", nullptr, ".jyc", 0, 0},      // 32
    {TRUE, "sfc\\", nullptr, ".muv", 0, 0},      // 33
    {TRUE, "lib.act\\", nullptr, ".xop", 0, 0},  // 34
    {TRUE, "lib.act\\", nullptr, ".zeb", 0, 0},  // 35
    {FALSE, "", nullptr, "", 0, 0},              // 36
    {FALSE, "", nullptr, "", 0, 0},              // 37
    {FALSE, "", nullptr, "", 0, 0},              // 38
    {FALSE, "", nullptr, "", 0, 0},              // 39
    {TRUE, "mac.act\\", nullptr, ".xop", 0, 0},  // 40
    {TRUE, "mac.act\\", nullptr, ".zeb", 0, 0},  // 41
    {FALSE, "", nullptr, "", 0, 0},              // 42
    {FALSE, "", nullptr, "", 0, 0},              // 43
    {FALSE, "", nullptr, "", 0, 0},              // 44
    {FALSE, "", nullptr, "", 0, 0},              // 45
    {TRUE, "pat.act\\", nullptr, ".pej", 0, 0},  // 46
    {TRUE, "lib.trn\\", nullptr, ".xop", 0, 0},  // 47
    {TRUE, "lib.trn\\", nullptr, ".zeb", 0, 0},  // 48
    {FALSE, "", nullptr, "", 0, 0},              // 49
    {FALSE, "", nullptr, "", 0, 0},              // 50
    {FALSE, "", nullptr, "", 0, 0},              // 51
    {FALSE, "", nullptr, "", 0, 0},              // 52
    {TRUE, "mac.trn\\", nullptr, ".xop", 0, 0},  // 53
    {TRUE, "mac.trn\\", nullptr, ".zeb", 0, 0},  // 54
    {FALSE, "", nullptr, "", 0, 0},              // 55
    {FALSE, "", nullptr, "", 0, 0},              // 56
    {FALSE, "", nullptr, "", 0, 0},              // 57
    {FALSE, "", nullptr, "", 0, 0},              // 58
    {TRUE, "pat.trn\\", nullptr, ".pej", 0, 0},  // 59
    {TRUE, "", nullptr, ".rik", 0, 0},           // 60
    {TRUE, "", nullptr, ".vys", 0, 0},           // 61
    {TRUE, "", nullptr, ".toj", 0, 0},           // 62
    {TRUE, "", nullptr, ".tah", 0, 0},           // 63
    {TRUE, "", nullptr, ".tuv", 0, 0},           // 64
    {TRUE, "", nullptr, ".zoq", 0, 0},           // 65
    {TRUE, "", nullptr, ".myx", 0, 0},           // 66
    {TRUE, "", nullptr, ".zex", 0, 0},           // 67
    {TRUE, "", nullptr, ".jef", 0, 0},           // 68
    {TRUE, "", nullptr, ".zuv", 0, 0},           // 69
    {TRUE, "", nullptr, ".bos", 0, 0},           // 70
    {TRUE, "", nullptr, ".nev", 0, 0},           // 71
    {FALSE, "", nullptr, "", 0, 0},              // 72
    {FALSE, "", nullptr, "", 0, 0},              // 73
    {FALSE, "", nullptr, "", 0, 0},              // 74
    {TRUE, "", nullptr, ".str", 0, 0},           // 75
    {FALSE, "", nullptr, "", 0, 0},              // 76
    {TRUE, "", nullptr, ".zux", 0, 0},           // 77
    {TRUE, "", nullptr, ".hyf", 0, 0},           // 78
    {FALSE, "", nullptr, "", 0, 0},              // 79
    {TRUE, "", nullptr, ".xur", 0, 0},           // 80
    {TRUE, "", nullptr, ".duz", 0, 0},           // 81
    {TRUE, "", nullptr, ".miv", 0, 0},           // 82
    {FALSE, "", nullptr, "", 0, 0},              // 83
    {TRUE, "", nullptr, ".zyh", 0, 0},           // 84
    {FALSE, "", nullptr, ".tuv", 0, 0},          // 85
    {TRUE, "", nullptr, ".yoz", 0, 0},           // 86
    {FALSE, "", nullptr, "", 0, 0},              // 87
    {FALSE, "", nullptr, "", 0, 0},              // 88
    {FALSE, "", nullptr, "", 0, 0},              // 89
    {FALSE, "", nullptr, "", 0, 0},              // 90
    {FALSE, "", nullptr, "", 0, 0},              // 91
    {FALSE, "", nullptr, "", 0, 0},              // 92
};

// The four controllers of the tool. The information file keeps the first five bytes of a name.
const S_ZaqrCpuTypeInfo VEZTeskZAQRFileHandler::m_ZaqrCpuTypeInfo[5] = {
    {0x0020, 0x0011, "ZQ-11", "ZQ-11"},
    {0x0021, 0x0012, "ZQ-12", "ZQ-12"},
    {0x0022, 0x0013, "ZQ-13H", "ZQ-13H"},
    {0x0023, 0x0014, "ZQ-14H", "ZQ-14H"},
    {0, 0, nullptr, nullptr},
};
