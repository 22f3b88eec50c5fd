#pragma once

// The handler of ZAQM projects. A project directory holds a few project files at its top, an
// optional "Kuz" directory, a "Resource" tree (parameter files at its top, "Pou\Body" with the
// program files, "Others") and the library directories "lib", "mac" and their ".act" and ".trn"
// variants. No kind has a fixed name and none is chained, so a listing of a kind is one search.
//
// The handler is its two tables: the kind table drives file access, listing, deletion and the
// header readers; the wildcard table drives clearing, copying and deleting whole projects, in place
// of whatever table the caller passes.

#include "dtesk/export.h"
#include "dtesk/raw_file_handler.h"

class DTESK_API VEZTeskZAQMFileHandler : public VEZTeskRawFileHandler {
 public:
  VEZTeskZAQMFileHandler();
  ~VEZTeskZAQMFileHandler() override;

  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override;
  int Close(VEZTeskCFile* file) override;

  // The upper-cased titles of every entry matching the kind's directory and extension, directories
  // included (not "." and ".."), in search order. A missing directory fails with path-not-found
  // (3); an existing one without matches gives TRUE and an empty list. A kind outside the table
  // records error 2.
  int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) override;
  using VEZTeskRawFileHandler::GetFileList;

  // Size (low 32 bits) and last-write time of one file of a kind (the row's validity is not
  // asked); a missing file records OS error 2, a missing directory OS error 3, under the kind. A
  // kind outside the table records error 2.
  int GetFileInf(CTime* modifiedTime, LONG* size, CString* fileName, SHORT kind,
                 CString* projectPath) override;

  int Delete(CString* fileName, SHORT kind, CString* projectPath) override;
  using VEZTeskRawFileHandler::Delete;

  // The project operations walk m_lpbPrjFileWild; the wildcards argument is ignored and left as
  // it is.
  int DeleteProjectDir(CString* path, LONG scope, LONG depth,
                       const S_PrjFileWild** wildcards) override;
  int ClearProjectDir(CString* path, LONG scope, LONG depth,
                      const S_PrjFileWild** wildcards) override;
  int CopyProjectDir(CString* source, CString* target, LONG scope, LONG depth,
                     const S_PrjFileWild** wildcards) override;
  // Creates path\name and every directory on the way; projectInfo is not used by this layout.
  int CreateProjectDir(CString* path, CString* name, LONG type, void* projectInfo) override;
  int RenameProjectDir(CString* path, CString* newName, LONG type) override;

  // The header readers on m_lpbExpName.
  int GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath,
                      unsigned char* header) override;
  using VEZTeskRawFileHandler::GetCommonHeader;
  int GetTopComment_IEC1131(char* comment, LONG commentSize, CString* fileName, SHORT kind,
                            CString* projectPath) override;
  using VEZTeskRawFileHandler::GetTopComment_IEC1131;
  int GetHeaderInfEx(CString* fileName, SHORT kind, CString* projectPath,
                     _STCOMMONHEADER_EX* info) override;
  using VEZTeskRawFileHandler::GetHeaderInfEx;

  static const S_RawFileInf m_lpbExpName[129];      // kinds 0 to 128
  static const S_PrjFileWild m_lpbPrjFileWild[63];  // 62 records and the end record

 private:
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override;
  int ConvertersWrite(SHORT converter, VEZTeskCFile* file) override;
};
