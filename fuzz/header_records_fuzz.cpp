// The header-record walk and the readers built on it: the title, the CPU code and the CPU-name
// block of a program or information file, over every prefix length the callers may pass.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dtesk/error_handler.h"
#include "dtesk/zaqr_file_handler.h"
#include "formats/common/program_header.h"
#include "host/header_records.h"

namespace {

const S_CpuTypeInfo kCpuTable[] = {
    {0x0011, 0x0011, "ZQ-11", "ZQ-11"},
    {0x0022, 0x0013, "ZQ-22", "ZQ-22"},
    {0, 0, nullptr, nullptr},
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that any read past the valid bytes is out of bounds.
  std::vector<BYTE> bytes(data, data + size);
  const BYTE* buffer = bytes.empty() ? nullptr : bytes.data();
  const auto length = static_cast<LONG>(size);
  VEZTeskErrorHandler errors;

  for (BYTE type = 0; type < 8; ++type) {
    const BYTE* record = dtesk::host::FindHeaderRecord(buffer, size, type);
    if (record != nullptr) {
      Check(record >= buffer + 2 && record + 1 < buffer + size);
      Check(record[1] == type);
      Check(dtesk::host::RecordDataBytes(buffer, size, record) <= size);
    }
    (void)dtesk::host::HeaderRecordByte(buffer, size, type);
    (void)dtesk::host::HeaderRecordWord(buffer, size, type);
    const BYTE* zaqrRecord = nullptr;
    if (dtesk::common::FindHeaderRecord(buffer, length, type, &zaqrRecord)) {
      Check(zaqrRecord >= buffer && zaqrRecord < buffer + size);
    }
  }

  CString title;
  (void)dtesk::common::ReadTitle(errors, buffer, length, &title);
  Check(static_cast<std::size_t>(title.GetLength()) <= size);
  WORD hostCode = 0xABCD;
  (void)dtesk::common::ReadCpuTypeCode(kCpuTable, buffer, length, &hostCode);
  CString name;
  Check(dtesk::common::ReadCpuTypeName(errors, buffer, length, &name) == TRUE);
  Check(static_cast<std::size_t>(name.GetLength()) <= size);
  return 0;
}
