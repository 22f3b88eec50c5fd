/*
 * Declares the pure calls through which a host opens, lists, finds, copies and clears project
 * files without knowing the format behind them. Calls with an S_RawFileInf argument take the kind
 * table from the caller; their shorter overloads leave the choice of table to the implementing
 * format. An object obtained from an open call carries its mode, kind and real path to the
 * matching close. Results travel through pointer arguments, so the return value tells only success
 * or failure.
 */
#pragma once

// The handler interface that the host calls: slots 26 to 57, all pure, in slot order. Every
// operation answers nonzero on success; on failure the cause is in the error state inherited from
// VEZTeskErrorHandler.
//
// Widths are those of a 32-bit Windows process: LONG and ULONG are 32 bits, SHORT and WORD 16.

#include "dtesk/cstring_array.h"
#include "dtesk/export.h"
#include "dtesk/handler_base.h"
#include "dtesk/tables.h"
#include "dtesk/tesk_file.h"

// The declaration order is part of the contract: a virtual inserted or moved here shifts the slot
// of those after it. The engine adds its further table forms in the derived class, from 58 on,
// which leaves 26 to 57 in place.
class DTESK_API VEZTeskRawFileHandler_Abstruct : public VEZTeskHandlerBase {
 public:
  VEZTeskRawFileHandler_Abstruct();
  VEZTeskRawFileHandler_Abstruct(const VEZTeskRawFileHandler_Abstruct& other);
  VEZTeskRawFileHandler_Abstruct& operator=(const VEZTeskRawFileHandler_Abstruct& other);
  // Virtual through the base, so deleting a handler by an interface pointer also runs the derived
  // destructor that disposes of files still open.
  ~VEZTeskRawFileHandler_Abstruct() override;

  // Overrides the inherited slot, so it takes no new one; declaring it pure again forces the
  // concrete handler to supply its own body.
  void SetTeskManagerAddr(GCDataTeskerManager* manager) override = 0;  // 12

  // A bare fileTable must be known through KnowKindTable first, or each kind counts as invalid.
  // Close the object with CloseExpanded, since it may be open on a temporary copy rather than the
  // real file.
  virtual int OpenExpanded(const S_RawFileInf* fileTable, VEZTeskCFile** file, LONG* length,
                           SHORT openMode, CString* fileName, SHORT kind,
                           CString* projectPath) = 0;  // 26
  virtual int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
                   CString* projectPath) = 0;  // 27
  virtual int Read(VEZTeskCFile* file, unsigned char* buffer, LONG count,
                   LONG* bytesRead) = 0;                                         // 28
  virtual int Write(VEZTeskCFile* file, unsigned char* buffer, LONG count) = 0;  // 29
  virtual int CloseExpanded(VEZTeskCFile* file) = 0;                             // 30
  virtual int Close(VEZTeskCFile* file) = 0;                                     // 31
  virtual int GetFileList(CStringArray* list, CString* extension,
                          CString* directoryPath) = 0;                                // 32
  virtual int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) = 0;  // 33
  // The answer is in *found, not in the return value. The table is non-const here, unlike in
  // OpenExpanded, so a constant table needs a cast.
  virtual int Found(S_RawFileInf* fileTable, CString* fileName, SHORT kind, CString* projectPath,
                    int* found) = 0;                                                           // 34
  virtual int Found(CString* fileName, SHORT kind, CString* projectPath, int* found) = 0;      // 35
  virtual int GetAllFileList(void** list, LONG* count, CString* projectPath, SHORT kind) = 0;  // 36
  // The list is untyped, so the caller must know the format's record. With the universal handler's
  // 57-byte entries, entry 2 starts at byte 114.
  virtual int GetAllFileList_SizeLimitation(void** list, LONG* count, CString* projectPath,
                                            SHORT kind, ULONG sizeLimit, ULONG* overSizeCount,
                                            ULONG* badNameCount, ULONG* hiddenCount) = 0;  // 37
  // size is a signed 32-bit value and cannot express more than 2,147,483,647 bytes.
  virtual int GetFileInf(CTime* modifiedTime, LONG* size, CString* fileName, SHORT kind,
                         CString* projectPath) = 0;  // 38
  virtual int Delete(S_RawFileInf* fileTable, CString* fileName, SHORT kind,
                     CString* projectPath) = 0;                                 // 39
  virtual int Delete(CString* fileName, SHORT kind, CString* projectPath) = 0;  // 40
  // Classification of a path (slots 41 and 42). modifiedTime and extraText may be null: a caller
  // that wants no time passes none, and the examined directory's status is then not read.
  virtual int GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime, CString* leafName,
                             USHORT* cpuType, CString* cpuName, CString* projectName,
                             CString* subProjectName, CString* projectTitle,
                             CString* subProjectTitle,
                             CString* extraText) = 0;  // 41
  virtual int GetProjectAttrRoughly(CString* path, LONG* pathKind, CTime* modifiedTime,
                                    CString* leafName, USHORT* cpuType, CString* cpuName,
                                    CString* projectName, CString* subProjectName,
                                    CString* projectTitle, CString* subProjectTitle, SHORT strict,
                                    CString* extraText) = 0;             // 42
  // converter is the number from the row's wConverter; only kProgramConverter (1) converts
  // anything.
  virtual int ConvertersRead(SHORT converter, VEZTeskCFile* file) = 0;   // 43
  virtual int ConvertersWrite(SHORT converter, VEZTeskCFile* file) = 0;  // 44
  virtual int DeleteProjectDir(CString* path, LONG scope, LONG depth,
                               const S_PrjFileWild** wildcards) = 0;  // 45
  virtual int ClearProjectDir(CString* path, LONG scope, LONG depth,
                              const S_PrjFileWild** wildcards) = 0;  // 46
  virtual int ClearDir_File(CString* directory, LONG scope, const char* pattern,
                            LONG depth) = 0;  // 47
  // Records with bNoCopy set are left out, so a copy can lack files that a clear with the same
  // table removes.
  virtual int CopyProjectDir(CString* source, CString* target, LONG scope, LONG depth,
                             const S_PrjFileWild** wildcards) = 0;  // 48
  virtual int CopyDir_File(CString* source, CString* target, LONG scope, const char* pattern,
                           LONG depth, int required) = 0;                    // 49
  // Inside the class an unqualified CopyFileA names this member; the Win32 function of that name
  // needs "::".
  virtual int CopyFileA(CString* sourceFile, CString* targetDirectory) = 0;  // 50
  virtual int CreateProjectDir(CString* path, CString* name, LONG type,
                               void* projectInfo) = 0;                           // 51
  // newName is a single component, not a path: C:\P\OLD with NEW becomes C:\P\NEW.
  virtual int RenameProjectDir(CString* path, CString* newName, LONG type) = 0;  // 52
  virtual int CheckDirString(CString* name, LONG format) = 0;                    // 53
  // No buffer size is passed, so header must already have room for the whole common header.
  virtual int GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath,
                              unsigned char* header, const S_RawFileInf* fileTable) = 0;  // 54
  virtual int GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath,
                              unsigned char* header) = 0;  // 55
  virtual int GetTopComment_IEC1131(char* comment, LONG commentSize, CString* fileName, SHORT kind,
                                    CString* projectPath) = 0;  // 56
  // A 0xFFFF in dwCpuType can mean an absent record as well as a stored value.
  virtual int GetHeaderInfEx(CString* fileName, SHORT kind, CString* projectPath,
                             _STCOMMONHEADER_EX* info) = 0;  // 57
};
