#pragma once

// The handlers of the two ZAQKY layouts, ZAQKYN and ZAQKYM: one implementation, ZaqkyFileHandler,
// and two classes that each supply their kind table, CPU table and project extensions. Both
// classify paths by the project files at or around them and create plain project directories;
// program files are converted by the packing shared with the ZAQR handler.

#include "dtesk/cpu_type_info.h"
#include "dtesk/export.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/zaqky_project_info.h"

namespace dtesk::zaqky {
struct Layout;  // what tells one layout from the other
}  // namespace dtesk::zaqky

// Rows of the two CPU tables: the row type of the ZAQR CPU table.
using S_ZaqkynCpuTypeInfo = S_CpuTypeInfo;
using S_ZaqkymCpuTypeInfo = S_CpuTypeInfo;

// Handler is the layout's class; it provides m_lpbExpName and FileLayout().
template <class Handler>
class DTESK_API ZaqkyFileHandler : public VEZTeskRawFileHandler {
 public:
  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override;
  int Close(VEZTeskCFile* file) override;
  using VEZTeskRawFileHandler::Delete;
  int Delete(CString* fileName, SHORT kind, CString* projectPath) override;
  using VEZTeskRawFileHandler::GetFileList;
  int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) override;
  int GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                     USHORT* cpuType, CString* cpuName, CString* projectName,
                     CString* subProjectName, CString* projectTitle, CString* subProjectTitle,
                     CString* extraText) override;
  int GetProjectAttrRoughly(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                            USHORT* cpuType, CString* cpuName, CString* projectName,
                            CString* subProjectName, CString* projectTitle,
                            CString* subProjectTitle, SHORT strict, CString* extraText) override;
  // projectInfo points to a ZaqkymPrjInf, or is null.
  int CreateProjectDir(CString* path, CString* name, LONG type, void* projectInfo) override;
  using VEZTeskRawFileHandler::CheckDirString;

 private:
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override;
  int ConvertersWrite(SHORT converter, VEZTeskCFile* file) override;

  BOOL CheckDirString(CString* name);
  BOOL GetCpuTypeR(USHORT hostCode, USHORT* fileCode);
  BOOL GetCpuTypeM(USHORT fileCode, USHORT* hostCode);
  BOOL GetCpuTypeNameR(USHORT hostCode, CString* name);
  BOOL GetCpuTypeNameM(USHORT hostCode, CString* name);
  // Header readers over the first `size` valid bytes of a file (formats/common/program_header.h).
  BOOL GetHeaderPosition(unsigned char* header, LONG size, unsigned char type,
                         unsigned char** position);
  BOOL GetTitle(unsigned char* header, LONG size, CString* title);
  BOOL GetCPUTypeCode(unsigned char* header, LONG size, USHORT* cpuCode);
  BOOL GetCPUTypeName(unsigned char* data, LONG size, CString* name);
  BOOL UnpackPrg(VEZTeskCFile* file);
  BOOL PackPrg(VEZTeskCFile* file);
  BOOL GetZaqRZMAttr(unsigned char* fileName, USHORT* cpuType, CString* title, CString* secondText,
                     int* found);
  // Writes nothing: a ZAQKY project has no information file.
  BOOL CreateZaqx_datFile(CString* directory, ZaqkymPrjInf* info);
};

class DTESK_API VEZTeskZAQKYNFileHandler : public ZaqkyFileHandler<VEZTeskZAQKYNFileHandler> {
 public:
  VEZTeskZAQKYNFileHandler();
  ~VEZTeskZAQKYNFileHandler() override;

  static const S_RawFileInf m_lpbExpName[93];
  static const S_ZaqkynCpuTypeInfo (&m_ZaqkynCpuTypeInfo)[10];  // dtesk::zaqky::kCpuTypeInfo
  static const dtesk::zaqky::Layout& FileLayout();

 private:
  BOOL GetZaqkynAttr(unsigned char* folder, USHORT* cpuType, CString* title, CString* folderTag,
                     int* isFolder);
  BOOL GetZaqkynAttr2(unsigned char* basePath);
};

class DTESK_API VEZTeskZAQKYMFileHandler : public ZaqkyFileHandler<VEZTeskZAQKYMFileHandler> {
 public:
  VEZTeskZAQKYMFileHandler();
  ~VEZTeskZAQKYMFileHandler() override;

  static const S_RawFileInf m_lpbExpName[94];
  static const S_ZaqkymCpuTypeInfo (&m_ZaqkymCpuTypeInfo)[10];  // dtesk::zaqky::kCpuTypeInfo
  static const dtesk::zaqky::Layout& FileLayout();

 private:
  BOOL GetZaqkymAttr(unsigned char* folder, USHORT* cpuType, CString* title, CString* folderTag,
                     int* isFolder);
  BOOL GetZaqkymAttr2(unsigned char* basePath);
};

extern template class ZaqkyFileHandler<VEZTeskZAQKYNFileHandler>;
extern template class ZaqkyFileHandler<VEZTeskZAQKYMFileHandler>;

extern "C" {
DTESK_API int GetDTeskZAQKYNFileHandlerObject(VEZTeskZAQKYNFileHandler** handler);
DTESK_API int GetDTeskZAQKYMFileHandlerObject(VEZTeskZAQKYMFileHandler** handler);
}
