#pragma once

// Row types of the ZAQE handler's constant tables. The tables themselves are static members of
// VEZTeskZAQEFileHandler (formats/zaqe/zaqe_file_handler.h); every lookup walks them from the top
// and stops at the first match, so their order is binding.

#include "dtesk/types.h"

// One controller of the CPU table. The three ZAQE names are what the configuration file stores:
// in the rows that a host code finds first (rows 0 to 24) the PC name and the extended name are
// exactly three bytes and the PC flag exactly two, the widths of their fields in "ZAQE.CNF".
struct S_ZaqeCpuTypeInfo {
  WORD wCpuType;      // host CPU code; 0 ends the table
  LPCSTR lpszPcName;  // value of the "PCNAME=" line
  LPCSTR lpszPcFlag;  // value of the "PCFLAG=" line
  // Value of the "EXNAME=" line; for a motion controller, of "CPU=" in "HOBT.CNF".
  LPCSTR lpszExName;
  LPCSTR lpszNameM;  // model name as the host shows it
  char cLangFlag;  // 'J': reverse lookups consider the row only under the host language "Japanese"
};

// The complete "HOBT.CNF" text of one motion controller.
struct S_ZaqeMotionTypeInfo {
  WORD wCpuType;          // host CPU code; 0 ends the table
  LPCSTR lpszConfigText;  // four LF-ended lines: CPU=, OS=, AXIS=, BLOCK=
};

// One program name in the host's terms and the ZAQE file title it stands for, within one group
// kind.
struct S_ZaqePrgNameInfo {
  LPCSTR lpszPrgNameM;  // host name ("MAIN", "SUB1" ...); null with lpszPrgNameE ends the table
  LPCSTR lpszPrgNameE;  // ZAQE file title ("MSEQUENC" ...)
  WORD wKind;           // the group-head kind the row applies to
};
