// Unpacking of a packed program file, and packing of what unpacked. The first input byte picks
// the number of header blocks (1 or 2) and the size of the reads the source answers (1 to 128
// bytes), so that blocks and records straddle reads at every offset; the rest is the packed file.
//
// Checked: both conversions end; unpacking well-formed data succeeds and packing its result gives
// back the well-formed part of the input (header blocks, records, end byte) byte for byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/common/packing.h"

namespace {

class MemorySource : public dtesk::common::ByteSource {
 public:
  MemorySource(const BYTE* data, std::size_t size, std::size_t step)
      : m_data(data), m_size(size), m_step(step) {}
  std::size_t Read(BYTE* buffer, std::size_t count) override {
    const std::size_t part = std::min({count, m_step, m_size - m_at});
    if (part > 0) std::memcpy(buffer, m_data + m_at, part);
    m_at += part;
    return part;
  }

 private:
  const BYTE* m_data;
  std::size_t m_size;
  std::size_t m_step;
  std::size_t m_at = 0;
};

class MemorySink : public dtesk::common::ByteSink {
 public:
  void Write(const BYTE* data, std::size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
  }
  std::vector<BYTE> bytes;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

// The length of the well-formed packed file at the start of `data`: header blocks, records of
// length 2 to 255 and the end byte; 0 when the data is damaged before its end byte.
std::size_t WellFormedLength(const BYTE* data, std::size_t size, int blocks) {
  std::size_t at = 0;
  for (int block = 0; block < blocks; ++block) {
    if (at >= size) return 0;
    const std::size_t length = data[at];
    if (length == 0 || size - at < length) return 0;  // a block's length counts its length byte
    at += length;
  }
  for (;;) {
    if (at >= size) return 0;
    const std::size_t length = data[at];
    if (length == 0) return at + 1;
    if (length == 1 || size - at < length) return 0;  // a record and the byte after it
    at += length - 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int blocks = (data[0] & 0x80) != 0 ? 2 : 1;
  const std::size_t step = std::size_t{1} + (data[0] & 0x7F);
  const std::vector<BYTE> packed(data + 1, data + size);

  MemorySource packedSource(packed.data(), packed.size(), step);
  MemorySink plain;
  const dtesk::common::Conversion unpacked =
      dtesk::common::UnpackProgram(packedSource, plain, blocks);

  const std::size_t wellFormed = WellFormedLength(packed.data(), packed.size(), blocks);
  Check((unpacked == dtesk::common::Conversion::done) == (wellFormed > 0));
  if (unpacked != dtesk::common::Conversion::done) {
    // Packing whatever came out must end as well, successfully or not.
    MemorySource partial(plain.bytes.data(), plain.bytes.size(), step);
    MemorySink ignored;
    (void)dtesk::common::PackProgram(partial, ignored, blocks);
    return 0;
  }

  MemorySource plainSource(plain.bytes.data(), plain.bytes.size(), step);
  MemorySink repacked;
  Check(dtesk::common::PackProgram(plainSource, repacked, blocks) ==
        dtesk::common::Conversion::done);
  Check(repacked.bytes.size() == wellFormed);
  Check(std::equal(repacked.bytes.begin(), repacked.bytes.end(), packed.begin()));
  return 0;
}
