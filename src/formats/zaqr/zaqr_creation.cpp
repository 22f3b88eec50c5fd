// Creation of ZAQR projects and sub-projects.

#include "dtesk/path_helpers.h"
#include "dtesk/zaqr_file_handler.h"
#include "formats/common/project_creation.h"
#include "formats/zaqr/information_file.h"
#include "interface/reporting.h"
#include "platform/platform.h"

namespace {

constexpr WORD kSubProjectLevel = 2;

const dtesk::common::ProjectCreationRules kZaqrCreationRules = {dtesk::zaqr::kZaqrNameFormat,
                                                                "ZAQR\\USR"};

}  // namespace

// A null projectInfo hands creation to the base class. Any other pointer must address a
// ZaqrPrjInf, because the static_cast checks nothing.
int VEZTeskZAQRFileHandler::CreateProjectDir(CString* path, CString* name, LONG type,
                                             void* projectInfo) {
  if (projectInfo == nullptr) {
    return VEZTeskRawFileHandler::CreateProjectDir(path, name, type, nullptr);
  }
  auto* info = static_cast<ZaqrPrjInf*>(projectInfo);
  // The callback holds the raw info pointer, so info has to stay alive until
  // CreateProjectInToolTree has returned.
  const auto writeInformationFile = [this, info](CString* createdPath) {
    return CreateZaqx_datFile(createdPath, info);
  };
  return dtesk::common::CreateProjectInToolTree(
      *this, path, name, type, info->wPrjLevel == kSubProjectLevel, kZaqrCreationRules,
      dtesk::common::ClassifyLeniently(*this), writeInformationFile);
}

BOOL VEZTeskZAQRFileHandler::CreateZaqx_datFile(CString* directory, ZaqrPrjInf* info) {
  return dtesk::reporting::Reporting(*this, dtesk::reporting::kNoKind, [&] {
    // Both lookup results start from the project's own values, so the image gets a code and a name
    // even if a lookup writes nothing.
    USHORT fileCode = info->wCpuType;
    GetCpuTypeR(info->wCpuType, &fileCode);
    CString cpuName = info->strCpuName;
    GetCpuTypeNameR(info->wCpuType, &cpuName);
    const std::vector<BYTE> image = dtesk::zaqr::InformationFileImage(*info, fileCode, cpuName);
    CString fileName = *directory;
    AddBackSlashCString(&fileName);
    // Level 1 selects the project file name; every other level selects the sub-project one.
    fileName +=
        info->wPrjLevel == 1 ? dtesk::zaqr::kProjectFileName : dtesk::zaqr::kSubProjectFileName;
    CFile file;
    CFileException error;
    // modeCreate without modeNoTruncate empties a file that already exists, so no old bytes remain
    // behind a shorter image.
    if (!file.Open(fileName, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive,
                   &error)) {
      // CFile::Open reports failure through its return value and error instead of throwing, so the
      // failure is recorded by hand here.
      dtesk::reporting::RecordFileFailure(*this, error, dtesk::reporting::kNoKind);
      return FALSE;
    }
    file.Write(image.data(), static_cast<UINT>(image.size()));
    file.Close();
    return TRUE;
  });
}
