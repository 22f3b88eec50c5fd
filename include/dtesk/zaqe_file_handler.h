#pragma once

// The handler of ZAQE projects. A ZAQE project keeps every file directly in its directory; the
// host's program names ("MAIN", "SUB1" ...) are translated to and from ZAQE file titles
// ("MSEQUENC", "SSEQUENC" ...) per group kind; listings follow the chains of the kind table.
// The tree is <tool root "zaq">\<user directory "usr">\<project>\<sub-project>; projects and
// sub-projects describe themselves in "ZAQE.CNF", motion sub-projects also in "HOBT.CNF".

#include "dtesk/export.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/zaqe_tables.h"

// The description of a new project or sub-project that the host passes to CreateProjectDir.
struct ZaqePrjInf {
  WORD wPrjLevel;       // 1 project (title only); 2 sub-project; any other value: sub-project form
  CString strTitle1;    // title
  CString strTitle2;    // second title line (sub-project form)
  CString strReserved;  // part of the host's record; this handler never reads it
  WORD wCpuType;        // host CPU code (sub-project form)
};

class DTESK_API VEZTeskZAQEFileHandler : public VEZTeskRawFileHandler {
 public:
  VEZTeskZAQEFileHandler();
  ~VEZTeskZAQEFileHandler() override;

  // Opens fileName of kind after translating a host program name to its ZAQE title.
  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override;
  int Close(VEZTeskCFile* file) override;
  // Lists the titles (upper case) of a kind's files along its chain, host program names in place
  // of ZAQE titles of the requested kind; kinds 116 and 117 keep only the numbers 0 to 255.
  int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) override;
  using VEZTeskRawFileHandler::GetFileList;
  // Deletes fileName of kind as given: program names are not translated here.
  int Delete(CString* fileName, SHORT kind, CString* projectPath) override;
  using VEZTeskRawFileHandler::CheckDirString;
  using VEZTeskRawFileHandler::Delete;
  // Exact classification of an existing directory; *path comes back unchanged and the current
  // directory is restored whatever happens.
  int GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                     USHORT* cpuType, CString* cpuName, CString* projectName,
                     CString* subProjectName, CString* projectTitle, CString* subProjectTitle,
                     CString* extraText) override;
  // Classification by walking the path from its drive root (strict 1 exact, else lenient).
  int GetProjectAttrRoughly(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                            USHORT* cpuType, CString* cpuName, CString* projectName,
                            CString* subProjectName, CString* projectTitle,
                            CString* subProjectTitle, SHORT strict, CString* extraText) override;

  // Option for read-only scans; off by default, and not part of the handler interface.
  // Off: a "HOBT.CNF" whose content is malformed (no line end, or a first line that does not begin
  // with "CPU=") is deleted when a classification reads it, and the sub-project keeps the CPU of
  // its "ZAQE.CNF". On: the file stays; the reader records error 513 and answers as for an
  // unreadable file (FALSE, CPU code 0, empty model name, so the walk gives path kind 6 when exact
  // and 8 when lenient), and a scan changes nothing on the disk. Either way a file that merely
  // could not be read is never deleted.
  void SetKeepMalformedMotionFile(bool keep) { keepMalformedMotionFile_ = keep; }
  bool KeepsMalformedMotionFile() const { return keepMalformedMotionFile_; }

  static const S_RawFileInf m_lpbExpName[119];
  static const S_ZaqeCpuTypeInfo m_ZaqeCpuTypeInfo[31];       // 30 rows and the end row
  static const S_ZaqeMotionTypeInfo m_ZaqeMotionDataInfo[5];  // 4 rows and the end row
  static const S_ZaqePrgNameInfo m_ZaqePrgNameInfo[15];       // 14 rows and the end row

 private:
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override;
  int ConvertersWrite(SHORT converter, VEZTeskCFile* file) override;
  // Creates a project below the user directory of the tree that *path belongs to, or a
  // sub-project in the project *path, and writes its configuration files for type 2. A null
  // projectInfo (the engine creating the levels of a copy) creates exactly *path\name.
  int CreateProjectDir(CString* path, CString* name, LONG type, void* projectInfo) override;

  BOOL GetCpuTypeNameE(USHORT cpuType, CString* pcName, CString* pcFlag, CString* exName);
  BOOL GetCpuTypeNameM(USHORT cpuType, CString* nameM);
  BOOL CheckDirString(CString* name);
  BOOL CreateHobt_cnfFile(CString* directory, USHORT cpuType);
  BOOL GetCpuTypeM(CString* pcName, CString* exName, USHORT* cpuType);
  BOOL ConvertFileNameM2E(CString* source, CString* target, SHORT kind);
  BOOL ConvertFileNameE2M(CString* source, CString* target, SHORT kind);
  BOOL CreateZaqx_datFile(CString* directory, ZaqePrjInf* info);
  BOOL GetZaqeAttr(unsigned char* fileName, USHORT* cpuType, CString* cpuName, CString* title,
                   CString* extraText, int* found);
  BOOL GetMotionAttr(unsigned char* fileName, USHORT* cpuType, CString* cpuName);

  bool keepMalformedMotionFile_ = false;
};
