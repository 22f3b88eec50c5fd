// The controllers of the ZAQKY tools. Both lookups of a row give the same model name.

#include "formats/zaqky/layout.h"

namespace dtesk::zaqky {

// Host code, code stored in the files, model names.
const S_CpuTypeInfo kCpuTypeInfo[10] = {
    {0x0030, 0x0040, "KY-30", "KY-30"}, {0x0031, 0x0041, "KY-31", "KY-31"},
    {0x0032, 0x0042, "KY-32", "KY-32"}, {0x0033, 0x0043, "KY-33", "KY-33"},
    {0x0034, 0x0044, "KY-34", "KY-34"}, {0x0035, 0x0045, "KY-35", "KY-35"},
    {0x0036, 0x0046, "KY-36", "KY-36"}, {0x0038, 0x0048, "KY-38", "KY-38"},
    {0x0037, 0x0047, "KY-37", "KY-37"}, {0, 0, nullptr, nullptr},
};

}  // namespace dtesk::zaqky
