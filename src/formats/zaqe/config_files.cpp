/*
 * Writes and reads the small configuration files of a ZAQE project directory. Creating goes from
 * the project data through the Compose functions to an image that is written whole; reading takes
 * the start of a file into a zeroed buffer, parses it and then looks up the CPU by the name found.
 * A missing file is an ordinary answer for the readers, not an error. The public methods run their
 * work inside Reporting, where the helpers' failures are recorded on the handler.
 */
#include <algorithm>
#include <array>
#include <string>

#include "dtesk/error_codes.h"
#include "dtesk/path_helpers.h"
#include "dtesk/zaqe_file_handler.h"
#include "formats/common/information_files.h"
#include "formats/zaqe/config_image.h"
#include "formats/zaqe/cpu_lookup.h"
#include "interface/reporting.h"

namespace {

using dtesk::reporting::kNoKind;
using dtesk::reporting::RecordCode;
using dtesk::reporting::RecordFileFailure;
using dtesk::reporting::Reporting;

// modeCreate without modeNoTruncate drops the content of an older file, so a shorter image leaves
// no old tail behind it.
constexpr UINT kCreateFlags = CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive;

CString FileInDirectory(const CString& directory, const char* fileName) {
  // Works on a copy, so the caller's directory string does not gain a separator.
  CString path = directory;
  AddBackSlashCString(&path);
  path += fileName;
  return path;
}

// Creates (or truncates) the file and writes the image in one call. A thrown write failure leaves
// the file as far as it was written and reaches the caller's Reporting.
BOOL WriteImage(VEZTeskErrorHandler& handler, const CString& path, const std::string& image) {
  CFile file;
  CFileException exception;
  if (!file.Open(path, kCreateFlags, &exception)) {
    RecordFileFailure(handler, exception, kNoKind);
    return FALSE;
  }
  file.Write(image.data(), static_cast<UINT>(image.size()));
  file.Close();
  return TRUE;
}

// Reads up to count bytes from the start of an existing file into buffer. found is false (and
// nothing recorded) when the file does not exist; a failure to open or read it is recorded and
// answers false.
bool ReadStart(VEZTeskErrorHandler& handler, const char* path, unsigned char* buffer, UINT count,
               bool& found) {
  found = false;
  try {
    const dtesk::common::InformationFileRead read = dtesk::common::ReadInformationFile(path, count);
    if (!read.opened) {
      // A missing file is no failure: found stays false and the answer is true, which callers must
      // tell apart from a file that was read.
      if (read.cause == CFileException::fileNotFound) return true;
      CFileException failure = read.Failure();
      RecordFileFailure(handler, failure, kNoKind);
      return false;
    }
    found = true;
    // Copies just the bytes that were read. What lies beyond them in the buffer stays as it was,
    // so callers pass a zeroed buffer of at least count bytes.
    std::copy(read.bytes.begin(), read.bytes.end(), buffer);
    return true;
  } catch (CFileException* exception) {
    // The exception is thrown by pointer and must be deleted here, after its last use.
    RecordFileFailure(handler, *exception, kNoKind);
    exception->Delete();
    return false;
  }
}

// Deletes a malformed motion file; a failure is not reported to anyone.
void RemoveQuietly(const char* path) {
  try {
    CFile::Remove(path);
  } catch (CFileException* exception) {
    exception->Delete();
  }
  // Reached after a failed removal too, since the exception ends in the handler above.
  dtesk::common::InformationFileRemoved();
}

CString Parenthesized(const std::string& name) { return CString("(") + name.c_str() + ")"; }

}  // namespace

// Level 1 writes ZAQE.CNF in the project form, with the first title alone. Any other level writes
// the sub-project form with CPU names and both titles, then HOBT.CNF. When the second file fails,
// the first one stays on disk.
BOOL VEZTeskZAQEFileHandler::CreateZaqx_datFile(CString* directory, ZaqePrjInf* info) {
  return Reporting(*this, kNoKind, [&]() -> BOOL {
    const bool project = info->wPrjLevel == 1;
    std::string image;
    if (project) {
      image = dtesk::zaqe::ComposeProjectCnf(info->strTitle1.View());
    } else {
      // An unknown code leaves the CPU fields blank.
      CString pcName, pcFlag, exName;
      GetCpuTypeNameE(info->wCpuType, &pcName, &pcFlag, &exName);
      image = dtesk::zaqe::ComposeSubProjectCnf({pcName.View(), pcFlag.View(), exName.View()},
                                                info->strTitle1.View(), info->strTitle2.View());
    }
    if (!WriteImage(*this, FileInDirectory(*directory, "ZAQE.CNF"), image)) return FALSE;
    return project ? TRUE : CreateHobt_cnfFile(directory, info->wCpuType);
  });
}

BOOL VEZTeskZAQEFileHandler::CreateHobt_cnfFile(CString* directory, USHORT cpuType) {
  // A row with CPU type 0 ends the table, so the search needs no length and type 0 itself never
  // matches.
  const S_ZaqeMotionTypeInfo* row = m_ZaqeMotionDataInfo;
  while (row->wCpuType != 0 && row->wCpuType != cpuType) ++row;
  // A CPU type without a row or without text needs no HOBT.CNF: that is success, and a file
  // already there is left alone.
  if (row->wCpuType == 0 || row->lpszConfigText == nullptr || *row->lpszConfigText == '\0') {
    return TRUE;
  }
  return Reporting(*this, kNoKind, [&] {
    return WriteImage(*this, FileInDirectory(*directory, "HOBT.CNF"), row->lpszConfigText);
  });
}

BOOL VEZTeskZAQEFileHandler::GetZaqeAttr(unsigned char* fileName, USHORT* cpuType, CString* cpuName,
                                         CString* title, CString* extraText, int* found) {
  // Clears the outputs for a file that is missing or could not be read. Of the outputs, only
  // extraText may be null.
  const auto answerNothing = [&](BOOL result) {
    *cpuType = 0;
    cpuName->Empty();
    title->Empty();
    if (extraText != nullptr) extraText->Empty();
    *found = 0;
    return result;
  };
  return Reporting(*this, kNoKind, [&]() -> BOOL {
    const char* path = reinterpret_cast<const char*>(fileName);
    bool exists = false;
    // Zeroed, because a file shorter than the buffer leaves its end unwritten and the parser takes
    // a zero as the end of a field.
    std::array<unsigned char, dtesk::zaqe::kCnfReadSize> bytes{};
    if (!ReadStart(*this, path, bytes.data(), static_cast<UINT>(bytes.size()), exists)) {
      return answerNothing(FALSE);
    }
    if (!exists) return answerNothing(TRUE);

    const dtesk::zaqe::CnfContent content = dtesk::zaqe::ParseCnf(bytes);
    using Form = dtesk::zaqe::CnfContent::Form;
    if (content.form == Form::unknown) {
      RecordCode(*this, dtesk::errors::kMalformedFile);
      return TRUE;
    }
    *title = content.title.c_str();
    *found = 1;
    if (content.form == Form::project) {
      *cpuType = 0;
      // The project form names no CPU, so the code is 0 and the name empty.
      cpuName->Empty();
      return TRUE;
    }
    if (extraText != nullptr) *extraText = content.extraText.c_str();
    CString pcName(content.pcName.c_str());
    CString exName(content.exName.c_str());
    // The mask on the next line takes the kFoundByPcName bit out of the code, so neither the name
    // lookup nor the caller sees it.
    if (!GetCpuTypeM(&pcName, &exName, cpuType)) *cpuType = 0;
    *cpuType = static_cast<USHORT>(*cpuType & ~dtesk::zaqe::kFoundByPcName);
    // Without a model name the caller gets the name from the file in parentheses. The parser fills
    // either exName or pcName, so this picks the one the file gave.
    if (!GetCpuTypeNameM(*cpuType, cpuName)) {
      *cpuName = Parenthesized(exName.IsEmpty() ? content.pcName : content.exName);
    }
    return TRUE;
  });
}

// Answers TRUE with a code and model name when the file's CPU is known. A missing file also
// answers TRUE, but with code 0 and an empty name, so callers must look at the code as well.
BOOL VEZTeskZAQEFileHandler::GetMotionAttr(unsigned char* fileName, USHORT* cpuType,
                                           CString* cpuName) {
  const auto answer = [&](BOOL result, USHORT code, CString name) {
    *cpuType = code;
    *cpuName = std::move(name);
    return result;
  };
  return Reporting(*this, kNoKind, [&]() -> BOOL {
    const char* path = reinterpret_cast<const char*>(fileName);
    bool exists = false;
    // One byte more than is ever read: it stays zero and ends the text even when the file fills
    // the whole read size.
    std::array<char, dtesk::zaqe::kMotionReadSize + 1> text{};
    // A read that failed says nothing about the file's content: it stays.
    if (!ReadStart(*this, path, reinterpret_cast<unsigned char*>(text.data()),
                   static_cast<UINT>(dtesk::zaqe::kMotionReadSize), exists)) {
      return answer(FALSE, 0, "");
    }
    if (!exists) return answer(TRUE, 0, "");

    const auto value = dtesk::zaqe::ParseMotionCpu(std::string_view(text.data(), text.size()));
    if (!value) {
      // With the flag set, the malformed file stays and the error is recorded. Otherwise the file
      // is deleted and the answer is the same as for a missing one.
      if (keepMalformedMotionFile_) {
        RecordCode(*this, dtesk::errors::kMalformedFile);
        return answer(FALSE, 0, "");
      }
      RemoveQuietly(path);
      return answer(TRUE, 0, "");
    }
    // Stays empty, as a motion file gives just the one name to search by.
    CString pcName;
    CString exName(value->c_str());
    USHORT code = 0;
    // The two failures differ in the name handed back: for a file naming ABC, an unknown CPU gives
    // "(ABC)", while a code without a model name gives the name without parentheses.
    if (!GetCpuTypeM(&pcName, &exName, &code)) return answer(FALSE, 0, Parenthesized(*value));
    CString modelName;
    if (!GetCpuTypeNameM(code, &modelName)) return answer(FALSE, 0, exName);
    return answer(TRUE, code, std::move(modelName));
  });
}
