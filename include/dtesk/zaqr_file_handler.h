#pragma once

// Handler of the ZAQR project layout: projects in the user directory "zaqr\usr\", a project being a
// directory with "ZAQR.DAT", a sub-project a directory below it with "ZAQ.DAT". Everything that is
// not listed here is the engine's.

#include "dtesk/cpu_type_info.h"
#include "dtesk/export.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/zaqr_project_info.h"

using S_ZaqrCpuTypeInfo = S_CpuTypeInfo;

namespace dtesk::zaqr {
// The ZAQR format code of the engine's name check (CheckDirString).
inline constexpr LONG kZaqrNameFormat = 7;
}  // namespace dtesk::zaqr

class DTESK_API VEZTeskZAQRFileHandler : public VEZTeskRawFileHandler {
 public:
  VEZTeskZAQRFileHandler();
  ~VEZTeskZAQRFileHandler() override;

  using VEZTeskRawFileHandler::CheckDirString;
  using VEZTeskRawFileHandler::Delete;
  using VEZTeskRawFileHandler::GetFileList;

  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override;
  int Close(VEZTeskCFile* file) override;
  int Delete(CString* fileName, SHORT kind, CString* projectPath) override;

  // Lists the upper-cased titles of what the pattern of one row matches (directories included);
  // follows no chain and does not consult bValid. An empty result is TRUE; a kind outside the
  // table is FALSE with error 2.
  int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) override;

  // Classification of a path in the ZAQR tree (path kinds 2 to 10); see project_attributes.cpp.
  int GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                     USHORT* cpuType, CString* cpuName, CString* projectName,
                     CString* subProjectName, CString* projectTitle, CString* subProjectTitle,
                     CString* extraText) override;
  int GetProjectAttrRoughly(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                            USHORT* cpuType, CString* cpuName, CString* projectName,
                            CString* subProjectName, CString* projectTitle,
                            CString* subProjectTitle, SHORT strict, CString* extraText) override;

  // projectInfo is a ZaqrPrjInf. With a null projectInfo (the engine copying a tree) exactly
  // path\name is created, as the engine does, and nothing is written.
  int CreateProjectDir(CString* path, CString* name, LONG type, void* projectInfo) override;

  static const S_RawFileInf m_lpbExpName[93];
  static const S_ZaqrCpuTypeInfo m_ZaqrCpuTypeInfo[5];

 private:
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override;
  int ConvertersWrite(SHORT converter, VEZTeskCFile* file) override;

  BOOL UnpackPrg(VEZTeskCFile* file);
  BOOL PackPrg(VEZTeskCFile* file);

  // Header readers over the first `size` valid bytes of a file (program_header.h).
  BOOL GetHeaderPosition(unsigned char* header, LONG size, unsigned char type,
                         unsigned char** position);
  BOOL GetTitle(unsigned char* header, LONG size, CString* title);
  BOOL GetCPUTypeCode(unsigned char* header, LONG size, USHORT* cpuCode);
  BOOL GetCPUTypeName(unsigned char* data, LONG size, CString* name);

  BOOL GetCpuTypeR(USHORT hostCode, USHORT* fileCode);
  BOOL GetCpuTypeM(USHORT fileCode, USHORT* hostCode);
  BOOL GetCpuTypeNameR(USHORT hostCode, CString* name);
  BOOL GetCpuTypeNameM(USHORT hostCode, CString* name);

  BOOL CheckDirString(CString* name);

  // Writes "ZAQR.DAT" (wPrjLevel 1, 64 bytes) or "ZAQ.DAT" (72 bytes) into directory.
  BOOL CreateZaqx_datFile(CString* directory, ZaqrPrjInf* info);

  // Reads one information file: title, CPU code and model name. A missing file is TRUE with
  // everything empty; a file that cannot be opened or read is FALSE (recorded, kind 0).
  BOOL GetZaqrAttr(unsigned char* fileName, USHORT* cpuType, CString* cpuName, CString* title,
                   int* titleFound);
};

// Stores a new ZAQR handler in *handler; 1, or 0 when none was obtained.
extern "C" DTESK_API int GetDTeskZAQRFileHandlerObject(VEZTeskZAQRFileHandler** handler);
