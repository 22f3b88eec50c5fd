/*
 * Reads the first bytes of a kind's file and extracts header fields or the leading comment from
 * them. Every reader here ends up in ReadFileStart, which finds the row, composes the path and
 * does one read from the start of the file. GetHeaderInfEx gets there through GetCommonHeaderEx,
 * because it needs the number of bytes read. It and GetTopComment_IEC1131 parse a local buffer and
 * look no further than that number.
 */
#include <algorithm>
#include <cstring>

#include "dtesk/error_codes.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/tables.h"
#include "host/header_records.h"
#include "interface/reporting.h"

// The common header, header information and top comment of a file, read without going through
// the file-access operations.

using dtesk::reporting::kNoKind;
using dtesk::reporting::Reporting;

namespace {

constexpr UINT kCommonHeaderSize = 64;
constexpr LONG kHeaderInfBufferSize = 200;
constexpr UINT kTopCommentReadSize = 200;
constexpr std::size_t kTitleSize = 32;
// Reported for a value the header did not yield. Record 3 is a single byte, at most 255, so this
// number cannot be mistaken for its content.
constexpr DWORD kMissingValue = 0xFFFF;
constexpr BYTE kTitleRecord = 1;
constexpr BYTE kCpuTypeRecord = 2;
constexpr BYTE kRecord3 = 3;
constexpr BYTE kRecord5 = 5;

// The text between "(*" and the last "*)" of a zero-terminated line; empty when either is missing.
std::string_view TopComment(char* line) {
  char* open = crt::_mbsstr(line, "(*");
  if (open == nullptr) return {};
  char* text = open + 2;
  char* close = nullptr;
  // Searching on from each match finds the last closing mark: "(*a*) x (*b*)" yields "a*) x (*b".
  // The search starts behind the opening mark, so "(*)" does not count as opened and closed. The
  // result points into the caller's line and lives no longer than it.
  for (char* at = crt::_mbsstr(text, "*)"); at != nullptr; at = crt::_mbsstr(at + 1, "*)")) {
    close = at;
  }
  if (close == nullptr) return {};
  return std::string_view(text, static_cast<std::size_t>(close - text));
}

}  // namespace

BOOL VEZTeskRawFileHandler::ReadFileStart(const S_RawFileInf* fileTable, SHORT kind,
                                          CString* projectPath, CString* fileName, void* buffer,
                                          UINT count, UINT* bytesRead) {
  // This checks the range of the kind alone; bValid is not consulted, so a row marked invalid can
  // still be read.
  const S_RawFileInf* row = dtesk::engine::KindRow(fileTable, kind);
  if (row == nullptr) {
    dtesk::reporting::RecordCode(*this, dtesk::errors::kInvalidKind);
    return FALSE;
  }
  return Reporting(*this, kNoKind, [&] {
    CString fullPath;
    if (!ComposeFilePath(*row, projectPath, fileName, kNoKind, &fullPath)) return FALSE;
    CFile file;
    CFileException error;
    if (!file.Open(fullPath, CFile::modeRead, &error)) {
      dtesk::reporting::RecordFileFailure(*this, error, kNoKind);
      return FALSE;
    }
    *bytesRead = file.Read(buffer, count);
    file.Close();
    return TRUE;
  });
}

// The header buffer must hold 64 bytes. The number read is not passed on: a shorter file also
// answers TRUE, with the rest of the buffer left as it was.
int VEZTeskRawFileHandler::GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath,
                                           unsigned char* header, const S_RawFileInf* fileTable) {
  UINT bytesRead = 0;
  return ReadFileStart(fileTable, kind, projectPath, fileName, header, kCommonHeaderSize,
                       &bytesRead);
}

int VEZTeskRawFileHandler::GetCommonHeaderEx(CString* fileName, SHORT kind, CString* projectPath,
                                             unsigned char* buffer, LONG* size,
                                             const S_RawFileInf* fileTable) {
  UINT bytesRead = 0;
  // On entry the size is the buffer's capacity, on success the number of bytes read; a failure
  // leaves it unchanged. Zero or less asks for no bytes, but the file must still open.
  const UINT wanted = *size > 0 ? static_cast<UINT>(*size) : 0;
  if (!ReadFileStart(fileTable, kind, projectPath, fileName, buffer, wanted, &bytesRead)) {
    return FALSE;
  }
  *size = static_cast<LONG>(bytesRead);
  return TRUE;
}

int VEZTeskRawFileHandler::GetHeaderInfEx(CString* fileName, SHORT kind, CString* projectPath,
                                          _STCOMMONHEADER_EX* info, const S_RawFileInf* fileTable) {
  BYTE buffer[kHeaderInfBufferSize];
  LONG size = kHeaderInfBufferSize;
  if (!GetCommonHeaderEx(fileName, kind, projectPath, buffer, &size, fileTable)) return FALSE;
  const auto valid = static_cast<std::size_t>(std::clamp<LONG>(size, 0, kHeaderInfBufferSize));

  // The title is padded with spaces to 32 characters and terminated at index 32, so szTitle needs
  // 33 bytes. Without a title record it stays blank.
  std::memset(info->szTitle, ' ', kTitleSize);
  info->szTitle[kTitleSize] = '\0';
  if (const BYTE* title = dtesk::host::FindHeaderRecord(buffer, valid, kTitleRecord)) {
    const std::size_t dataStart =
        static_cast<std::size_t>(title - buffer) + dtesk::host::kHeaderRecordDataOffset;
    // The comparison keeps the unsigned subtraction from wrapping. With 200 valid bytes and data
    // starting at 190, 10 bytes are copied and 22 spaces remain.
    const std::size_t available = dataStart < valid ? valid - dataStart : 0;
    std::memcpy(info->szTitle, buffer + dataStart, std::min(kTitleSize, available));
  }
  const auto word = [&](BYTE type) -> DWORD {
    return dtesk::host::HeaderRecordWord(buffer, valid, type).value_or(kMissingValue);
  };
  const std::optional<BYTE> record3 = dtesk::host::HeaderRecordByte(buffer, valid, kRecord3);
  info->dwCpuType = word(kCpuTypeRecord);
  info->dwRecord3 = record3 ? DWORD{*record3} : kMissingValue;
  info->dwRecord5 = word(kRecord5);
  return TRUE;
}

int VEZTeskRawFileHandler::GetTopComment_IEC1131(char* comment, LONG commentSize, CString* fileName,
                                                 SHORT kind, CString* projectPath,
                                                 const S_RawFileInf* fileTable) {
  // There must be room for the terminator. This refusal records no code; later failures leave an
  // empty comment.
  if (commentSize < 1) return FALSE;
  comment[0] = '\0';
  char text[kTopCommentReadSize + 1];
  UINT bytesRead = 0;
  if (!ReadFileStart(fileTable, kind, projectPath, fileName, text, kTopCommentReadSize,
                     &bytesRead)) {
    return FALSE;
  }
  // The extra byte of the array leaves room for this terminator when all 200 bytes were read.
  text[bytesRead] = '\0';
  char* lineEnd = crt::_mbschr(text, '\n');
  // The first line must end within the bytes read, so an empty file is malformed too.
  if (lineEnd == nullptr) {
    dtesk::reporting::RecordCode(*this, dtesk::errors::kMalformedFile);
    return FALSE;
  }
  *lineEnd = '\0';
  // A line without a comment is a success with an empty result. Otherwise at most commentSize - 1
  // bytes are copied: "(* Pump *)" with size 4 gives " Pu".
  const std::string_view found = TopComment(text);
  std::memset(comment, 0, static_cast<std::size_t>(commentSize));
  found.copy(comment, std::min(found.size(), static_cast<std::size_t>(commentSize) - 1));
  return TRUE;
}
