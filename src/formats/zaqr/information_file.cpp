/*
 * Builds the bytes of a ZAQR information file in memory, without touching the disk. The image
 * starts at its full size filled with 0xFF, and the fixed fields are then written over it, so
 * whatever is not written keeps the filler.
 */
#include "formats/zaqr/information_file.h"

#include <algorithm>
#include <cstring>

#include "dtesk/separators.h"
#include "formats/common/program_header.h"

namespace dtesk::zaqr {
namespace {

constexpr std::size_t kHeaderLength = 64;
constexpr std::size_t kSubProjectFileLength = 72;
constexpr std::size_t kTitleOffset = 4;
constexpr std::size_t kTitleLength = 32;
constexpr std::size_t kCpuRecordOffset = 36;
// The name follows the block's length word and one zero byte: 64 + 3 = 67, and 5 bytes from there
// end exactly at 72.
constexpr std::size_t kNameOffset = kHeaderLength + 3;
constexpr std::size_t kNameLength = 5;

// Spaces overlaid with the whole characters of text that fit in `width` bytes (a double-byte
// character that would straddle the end of the field is left out, never half written).
void PutPadded(std::vector<BYTE>& image, std::size_t offset, std::size_t width, const char* text,
               std::size_t length) {
  // The caller must keep offset + width inside the image; nothing is checked here.
  std::memset(image.data() + offset, ' ', width);
  std::memcpy(image.data() + offset, text,
              platform::WholeCharPrefixLength(std::string_view(text, length), width));
}

// Low byte first, whatever the host's byte order: 64 is stored as 40 00 in hex.
void PutWord(std::vector<BYTE>& image, std::size_t offset, WORD value) {
  image[offset] = static_cast<BYTE>(value & 0xFF);
  image[offset + 1] = static_cast<BYTE>(value >> 8);
}

}  // namespace

std::vector<BYTE> InformationFileImage(const ZaqrPrjInf& info, WORD fileCode,
                                       const CString& cpuName) {
  std::vector<BYTE> image(info.wPrjLevel == 1 ? kHeaderLength : kSubProjectFileLength, 0xFF);
  PutWord(image, 0, static_cast<WORD>(kHeaderLength));
  // A record's length counts its own length and type bytes, so 32 title bytes give 34 and the next
  // record starts at 2 + 34 = 36.
  image[2] = static_cast<BYTE>(kTitleLength + 2);
  image[3] = common::kTitleRecordType;
  PutPadded(image, kTitleOffset, kTitleLength, info.strTitle,
            static_cast<std::size_t>(info.strTitle.GetLength()));
  // Must come before the writes below: a level 1 image ends at byte 64, and the name block would
  // lie beyond it.
  if (info.wPrjLevel != 2) return image;

  image[kCpuRecordOffset] = 4;
  image[kCpuRecordOffset + 1] = common::kCpuTypeRecordType;
  PutWord(image, kCpuRecordOffset + 2, fileCode);
  PutWord(image, kHeaderLength, 8);
  image[kHeaderLength + 2] = 0;
  PutPadded(image, kNameOffset, kNameLength, cpuName,
            static_cast<std::size_t>(cpuName.GetLength()));
  return image;
}

}  // namespace dtesk::zaqr
