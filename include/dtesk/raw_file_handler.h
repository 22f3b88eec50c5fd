#pragma once

// The generic, table-driven engine that every format handler derives from. It implements every
// slot of the handler interface: the table forms (26, 28-30, 34, 39, 45-54, 58-60) do the work, the
// others are defaults that a format replaces when it offers the operation.
//
// A format handler passes its own constant tables to the table forms. Note that a format that
// overrides one overload (Delete, Found, Open, GetFileList, GetCommonHeader, ...) hides the others
// in its own scope: call them as VEZTeskRawFileHandler::Delete(m_lpbExpName, ...) or add a using
// declaration.

#include <vector>

#include "dtesk/export.h"
#include "dtesk/object.h"
#include "dtesk/raw_file_handler_abstruct.h"
#include "dtesk/tables.h"

class DTESK_API VEZTeskRawFileHandler : public VEZTeskRawFileHandler_Abstruct {
 public:
  VEZTeskRawFileHandler();
  // Deletes every file object still listed (closing its handle) without writing back a converted
  // file and without removing a temporary copy.
  ~VEZTeskRawFileHandler() override;
  VEZTeskRawFileHandler(const VEZTeskRawFileHandler&) = delete;
  VEZTeskRawFileHandler& operator=(const VEZTeskRawFileHandler&) = delete;

  void SetTeskManagerAddr(GCDataTeskerManager* manager) override;  // 12

  // File access (file_access.cpp). Every operation that composes a path from a file name refuses
  // a name that could leave the project directory (ComposeFilePath); a kind outside its table is
  // an invalid row (OpenExpanded: FALSE, nothing recorded; Found, Delete and the header readers:
  // error 2).
  int OpenExpanded(const S_RawFileInf* fileTable, VEZTeskCFile** file, LONG* length, SHORT openMode,
                   CString* fileName, SHORT kind,
                   CString* projectPath) override;  // 26
  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override;                                                    // 27
  int Read(VEZTeskCFile* file, unsigned char* buffer, LONG count, LONG* bytesRead) override;  // 28
  int Write(VEZTeskCFile* file, unsigned char* buffer, LONG count) override;                  // 29
  int CloseExpanded(VEZTeskCFile* file) override;                                             // 30
  int Close(VEZTeskCFile* file) override;                                                     // 31

  // Listings: defaults only; each format lists with ListingRows and SearchPattern.
  int GetFileList(CStringArray* list, CString* extension, CString* directoryPath) override;  // 32
  int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) override;            // 33

  // Presence and deletion (presence.cpp).
  int Found(S_RawFileInf* fileTable, CString* fileName, SHORT kind, CString* projectPath,
            int* found) override;                                                       // 34
  int Found(CString* fileName, SHORT kind, CString* projectPath, int* found) override;  // 35

  int GetAllFileList(void** list, LONG* count, CString* projectPath, SHORT kind) override;  // 36
  int GetAllFileList_SizeLimitation(void** list, LONG* count, CString* projectPath, SHORT kind,
                                    ULONG sizeLimit, ULONG* overSizeCount, ULONG* badNameCount,
                                    ULONG* hiddenCount) override;  // 37
  int GetFileInf(CTime* modifiedTime, LONG* size, CString* fileName, SHORT kind,
                 CString* projectPath) override;  // 38
  int Delete(S_RawFileInf* fileTable, CString* fileName, SHORT kind,
             CString* projectPath) override;                                 // 39
  int Delete(CString* fileName, SHORT kind, CString* projectPath) override;  // 40
  int GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                     USHORT* cpuType, CString* cpuName, CString* projectName,
                     CString* subProjectName, CString* projectTitle, CString* subProjectTitle,
                     CString* extraText) override;  // 41
  int GetProjectAttrRoughly(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                            USHORT* cpuType, CString* cpuName, CString* projectName,
                            CString* subProjectName, CString* projectTitle,
                            CString* subProjectTitle, SHORT strict,
                            CString* extraText) override;             // 42
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override;   // 43
  int ConvertersWrite(SHORT converter, VEZTeskCFile* file) override;  // 44

  // Project directories (project_dirs.cpp). No clear or delete follows a link: a link met as an
  // entry is removed as itself, a directory that is a link is never entered, and no attribute of a
  // link's target is changed. CopyFileA refuses a target that is the source itself (OS error 32,
  // nothing touched) and fails when the copy cannot be closed. RenameProjectDir replaces the last
  // component (found walking whole characters, '\' or '/') and refuses a new name that is empty,
  // "." or "..", or holds '\', '/' or ':' (OS error 123). A drive root or the file system root as
  // the project of a delete, clear or rename, or as a copy's target, is refused before anything is
  // touched (OS error 5, cause accessDenied, the path as file name).
  int DeleteProjectDir(CString* path, LONG scope, LONG depth,
                       const S_PrjFileWild** wildcards) override;  // 45
  int ClearProjectDir(CString* path, LONG scope, LONG depth,
                      const S_PrjFileWild** wildcards) override;  // 46
  int ClearDir_File(CString* directory, LONG scope, const char* pattern,
                    LONG depth) override;  // 47
  int CopyProjectDir(CString* source, CString* target, LONG scope, LONG depth,
                     const S_PrjFileWild** wildcards) override;  // 48
  int CopyDir_File(CString* source, CString* target, LONG scope, const char* pattern, LONG depth,
                   int required) override;                                                    // 49
  int CopyFileA(CString* sourceFile, CString* targetDirectory) override;                      // 50
  int CreateProjectDir(CString* path, CString* name, LONG type, void* projectInfo) override;  // 51
  int RenameProjectDir(CString* path, CString* newName, LONG type) override;                  // 52

  // Name check (kind_table.cpp).
  int CheckDirString(CString* name, LONG format) override;  // 53

  // Header and comment readers (header_readers.cpp).
  int GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath, unsigned char* header,
                      const S_RawFileInf* fileTable) override;  // 54
  int GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath,
                      unsigned char* header) override;  // 55
  int GetTopComment_IEC1131(char* comment, LONG commentSize, CString* fileName, SHORT kind,
                            CString* projectPath) override;  // 56
  int GetHeaderInfEx(CString* fileName, SHORT kind, CString* projectPath,
                     _STCOMMONHEADER_EX* info) override;  // 57
  virtual int GetCommonHeaderEx(CString* fileName, SHORT kind, CString* projectPath,
                                unsigned char* buffer, LONG* size,
                                const S_RawFileInf* fileTable);  // 58
  virtual int GetTopComment_IEC1131(char* comment, LONG commentSize, CString* fileName, SHORT kind,
                                    CString* projectPath,
                                    const S_RawFileInf* fileTable);  // 59
  virtual int GetHeaderInfEx(CString* fileName, SHORT kind, CString* projectPath,
                             _STCOMMONHEADER_EX* info, const S_RawFileInf* fileTable);  // 60

  // The number of file objects this handler has open.
  int OpenFileCount() const;

 protected:
  // Composition of paths and patterns (kind_table.cpp). Each works on a row that KindRow found.

  // projectPath + lpszDir + fileName + lpszExt, concatenated as they are.
  static CString FullFilePath(const S_RawFileInf& row, const CString& projectPath,
                              const CString& fileName);
  // projectPath + lpszDir + (lpszName, or "*" when null) + lpszExt.
  static CString SearchPattern(const S_RawFileInf& row, const CString& projectPath);
  // The rows a listing of kind searches (engine::ListedRows of the table).
  static std::vector<const S_RawFileInf*> ListingRows(const S_RawFileInf* fileTable, SHORT kind);

  // The search of one listing pattern: appends the upper-cased title (name without extension) of
  // every entry the pattern matches, directories included, in search order. The directory's own
  // entries "." and ".." are no files of any kind and are left out.
  //   nothing found, last error 0 or 2       TRUE, nothing appended
  //   the search cannot start otherwise      FALSE, the list untouched
  //   the search ends with an error but 18   FALSE, the list emptied
  // A failure is recorded as a file failure (cause from the error, file name = the pattern) under
  // reportKind; memory exhaustion is recorded and answers FALSE.
  BOOL AppendSearchTitles(const CString& pattern, SHORT reportKind, CStringArray* list);

  // The checked path of one file of a kind, for every operation that composes one. FALSE, with
  // nothing composed, when the file name could leave the project directory (it holds '\', '/' or
  // ':' or is "." or ".."): a file failure is then recorded (cause badPath, OS error 123, the name
  // as file name) under reportKind. The caller has checked the row already.
  BOOL ComposeFilePath(const S_RawFileInf& row, const CString* projectPath, const CString* fileName,
                       SHORT reportKind, CString* fullPath);

  // The text after the last separator (whole characters walked from the start); the whole path
  // when it has none.
  static CString LastPathComponent(const CString& path);

 private:
  // Opens the file of kind in a plain CFile for reading, reads up to count bytes of its start into
  // buffer and closes it; *bytesRead receives the number read. Records every failure (kind 0; a
  // kind outside the table as error 2).
  BOOL ReadFileStart(const S_RawFileInf* fileTable, SHORT kind, CString* projectPath,
                     CString* fileName, void* buffer, UINT count, UINT* bytesRead);
  // The two ways OpenExpanded opens a new object (file_access.cpp).
  BOOL OpenOnTemporaryCopy(VEZTeskCFile& file, CString* temporaryPath);
  BOOL OpenOnRealFile(VEZTeskCFile& file);

  CObList m_OpenFileList;
};
