#pragma once

// A handler with a small hand-written kind table for the engine's tests. Kind 3 names a converter:
// its files lie on disk as "PACKED:" + content and are presented unpacked.

#include <string>

#include "dtesk/raw_file_handler.h"
#include "dtesk/tables.h"
#include "platform/platform.h"
#include "support/known_kind_table.h"

namespace dtesk::test {

inline constexpr WORD kTestConverter = 7;

inline const S_RawFileInf kTestKinds[] = {
    {TRUE, "Others\\", nullptr, "", 0, 0},                 // 0: every file of Others
    {TRUE, "", "param", ".prm", 0, 0},                     // 1: a fixed name
    {FALSE, "", nullptr, ".x", 0, 0},                      // 2: not supported
    {TRUE, "Prog\\", nullptr, ".prg", kTestConverter, 0},  // 3: converted
    {TRUE, "", nullptr, ".grp", 0, 5},                     // 4: group head of 5 and 6
    {TRUE, "Grp\\", "a*", ".dat", 0, 6},                   // 5
    {TRUE, "Grp\\", "b*", ".dat", 0, 0},                   // 6
    {TRUE, "Prog\\", nullptr, ".src", 0, 0},  // 7: plain files next to the converted ones
};
inline const KnownKindTable kTestKindsRegistration(kTestKinds);

inline constexpr char kPackedPrefix[] = "PACKED:";

class TestHandler : public VEZTeskRawFileHandler {
 public:
  using VEZTeskRawFileHandler::AppendSearchTitles;
  using VEZTeskRawFileHandler::LastPathComponent;
  using VEZTeskRawFileHandler::ListingRows;
  using VEZTeskRawFileHandler::SearchPattern;

  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override {
    return OpenExpanded(kTestKinds, file, length, openMode, fileName, kind, projectPath);
  }
  int Close(VEZTeskCFile* file) override { return CloseExpanded(file); }

  // Unpacks the real file into the temporary copy and rewinds it.
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override {
    ++readCalls;
    lastConverter = converter;
    CFile real;
    if (!real.Open(file->m_strRealPath, CFile::modeRead)) return FALSE;
    std::string content(static_cast<std::size_t>(real.GetLength()), '\0');
    real.Read(content.data(), static_cast<UINT>(content.size()));
    const std::string packed = kPackedPrefix;
    if (content.rfind(packed, 0) == 0) content.erase(0, packed.size());
    file->Write(content.data(), static_cast<UINT>(content.size()));
    file->SeekToBegin();
    return TRUE;
  }

  // Packs the temporary copy back into the real file; fails (error 513) while failWrites > 0.
  int ConvertersWrite(SHORT /*converter*/, VEZTeskCFile* file) override {
    ++writeCalls;
    if (failWrites > 0) {
      --failWrites;
      SetErrorCode(513, 5);
      return FALSE;
    }
    file->SeekToBegin();
    std::string content(static_cast<std::size_t>(file->GetLength()), '\0');
    file->Read(content.data(), static_cast<UINT>(content.size()));
    CFile real(file->m_strRealPath, CFile::modeCreate | CFile::modeWrite);
    const std::string packed = kPackedPrefix + content;
    real.Write(packed.data(), static_cast<UINT>(packed.size()));
    return TRUE;
  }

  int readCalls = 0;
  int writeCalls = 0;
  int failWrites = 0;
  SHORT lastConverter = 0;
};

}  // namespace dtesk::test
