/*
 * Connects the handler interface to free functions and engine calls that know nothing of the
 * concrete class. The class is a template argument, so its tables are picked at compile time
 * through Handler::m_lpbExpName or Handler::FileLayout(). File access goes to the engine, while
 * classification and creation go to the ZAQKY functions, which receive *this and call back into
 * the handler's virtual GetProjectAttrRoughly. The converter pair leads to UnpackPrg on reading
 * and PackPrg on writing.
 */
#pragma once

// The members of ZaqkyFileHandler. Included only by the two translation units that instantiate it
// (zaqkyn_file_handler.cpp, zaqkym_file_handler.cpp); every member calls into the shared code with
// the layout of its class.

#include "dtesk/zaqky_file_handler.h"
#include "formats/common/packing.h"
#include "formats/common/program_header.h"
#include "formats/zaqky/layout.h"
#include "platform/platform.h"

template <class Handler>
int ZaqkyFileHandler<Handler>::Open(VEZTeskCFile** file, LONG* length, SHORT openMode,
                                    CString* fileName, SHORT kind, CString* projectPath) {
  return OpenExpanded(Handler::m_lpbExpName, file, length, openMode, fileName, kind, projectPath);
}

// Counterpart of Open: a file opened through OpenExpanded is closed through CloseExpanded.
template <class Handler>
int ZaqkyFileHandler<Handler>::Close(VEZTeskCFile* file) {
  return CloseExpanded(file);
}

template <class Handler>
int ZaqkyFileHandler<Handler>::Delete(CString* fileName, SHORT kind, CString* projectPath) {
  // The engine's table form never writes through the table.
  return VEZTeskRawFileHandler::Delete(const_cast<S_RawFileInf*>(Handler::m_lpbExpName), fileName,
                                       kind, projectPath);
}

template <class Handler>
int ZaqkyFileHandler<Handler>::GetFileList(CStringArray* list, SHORT kind, CString* projectPath) {
  // The list is both input and output. Its first entry goes into the pattern, so the pattern must
  // be complete before RemoveAll; with the steps swapped, {"*"} would be lost and the search would
  // look for a bare extension. A kind outside the table returns FALSE with the list as the caller
  // gave it.
  CString pattern;
  if (!dtesk::zaqky::ListingPattern(*this, Handler::FileLayout(), kind, *projectPath, *list,
                                    &pattern)) {
    return FALSE;
  }
  list->RemoveAll();
  return AppendSearchTitles(pattern, kind, list);
}

template <class Handler>
int ZaqkyFileHandler<Handler>::GetProjectAttr(CString* path, LONG* pathKind, CTime* modifiedTime,
                                              CString* leafName, USHORT* cpuType, CString* cpuName,
                                              CString* projectName, CString* subProjectName,
                                              CString* projectTitle, CString* subProjectTitle,
                                              CString*) {
  // No layout is passed: ClassifyExactly calls GetProjectAttrRoughly on this handler, and that
  // member supplies it.
  return dtesk::zaqky::ClassifyExactly(*this, path, pathKind, modifiedTime, leafName, cpuType,
                                       cpuName, projectName, subProjectName, projectTitle,
                                       subProjectTitle);
}

// The unnamed SHORT has no effect: ClassifyExactly passes 1 and CreateProject passes 0, and both
// get the same classification for the same input.
template <class Handler>
int ZaqkyFileHandler<Handler>::GetProjectAttrRoughly(CString* path, LONG* pathKind, CTime*,
                                                     CString*, USHORT* cpuType, CString* cpuName,
                                                     CString* projectName, CString* subProjectName,
                                                     CString* projectTitle,
                                                     CString* subProjectTitle, SHORT, CString*) {
  return dtesk::zaqky::ClassifyRoughly(*this, Handler::FileLayout(), path, pathKind, cpuType,
                                       cpuName, projectName, subProjectName, projectTitle,
                                       subProjectTitle);
}

template <class Handler>
int ZaqkyFileHandler<Handler>::CreateProjectDir(CString* path, CString* name, LONG type,
                                                void* projectInfo) {
  // The cast cannot check the type, so projectInfo must be null or point to a ZaqkymPrjInf.
  // CreateProject calls the engine's CreateProjectDir by its qualified name, which keeps it from
  // coming back into this override.
  return dtesk::zaqky::CreateProject(*this, path, name, type,
                                     static_cast<const ZaqkymPrjInf*>(projectInfo));
}

template <class Handler>
int ZaqkyFileHandler<Handler>::ConvertersRead(SHORT converter, VEZTeskCFile* file) {
  // Any other converter number succeeds and leaves the file alone, so a kind without packing
  // passes through unchanged.
  return converter == dtesk::kProgramConverter ? UnpackPrg(file) : TRUE;
}

template <class Handler>
int ZaqkyFileHandler<Handler>::ConvertersWrite(SHORT converter, VEZTeskCFile* file) {
  return converter == dtesk::kProgramConverter ? PackPrg(file) : TRUE;
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::CheckDirString(CString* name) {
  // The qualified name selects the engine's two-argument check; CreateProject applies the same
  // format to a new project's name.
  return VEZTeskRawFileHandler::CheckDirString(name, dtesk::zaqky::kNameCheckFormat);
}

// Host code to file code: 0x0038 gives 0x0048 in the shared CPU table.
template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetCpuTypeR(USHORT hostCode, USHORT* fileCode) {
  return dtesk::common::FileCodeForHostCode(Handler::FileLayout().cpuTable, hostCode, fileCode);
}

// The reverse direction: file code 0x0048 gives host code 0x0038.
template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetCpuTypeM(USHORT fileCode, USHORT* hostCode) {
  return dtesk::common::HostCodeForFileCode(Handler::FileLayout().cpuTable, fileCode, hostCode);
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetCpuTypeNameR(USHORT hostCode, CString* name) {
  return dtesk::common::NameRForHostCode(Handler::FileLayout().cpuTable, hostCode, name);
}

// Takes a host code although GetCpuTypeM takes a file code, so a code read from a file must go
// through GetCpuTypeM first.
template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetCpuTypeNameM(USHORT hostCode, CString* name) {
  return dtesk::common::NameMForHostCode(Handler::FileLayout().cpuTable, hostCode, name);
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetHeaderPosition(unsigned char* header, LONG size,
                                                  unsigned char type, unsigned char** position) {
  const BYTE* found = nullptr;
  const BOOL result = dtesk::common::FindHeaderRecord(header, size, type, &found);
  // The search returns a pointer to const; adding its offset to the caller's own pointer gives a
  // writable one without a const_cast. For a record 32 bytes in, *position becomes header + 32. On
  // failure *position is not written.
  if (result) {
    *position = header + (found - header);
  }
  return result;
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetTitle(unsigned char* header, LONG size, CString* title) {
  return dtesk::common::ReadTitle(*this, header, size, title);
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetCPUTypeCode(unsigned char* header, LONG size, USHORT* cpuCode) {
  return dtesk::common::ReadCpuTypeCode(Handler::FileLayout().cpuTable, header, size, cpuCode);
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetCPUTypeName(unsigned char* data, LONG size, CString* name) {
  return dtesk::common::ReadCpuTypeName(*this, data, size, name);
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::UnpackPrg(VEZTeskCFile* file) {
  return dtesk::common::UnpackFileToCopy(*this, file);
}

template <class Handler>
BOOL ZaqkyFileHandler<Handler>::PackPrg(VEZTeskCFile* file) {
  return dtesk::common::PackCopyToFile(*this, file);
}

// A missing file also returns TRUE, so callers must look at *found to tell it from one that was
// opened.
template <class Handler>
BOOL ZaqkyFileHandler<Handler>::GetZaqRZMAttr(unsigned char* fileName, USHORT* cpuType,
                                              CString* title, CString* secondText, int* found) {
  return dtesk::zaqky::ProbeProgramFile(*this, reinterpret_cast<const char*>(fileName), cpuType,
                                        title, secondText, found);
}

// Succeeds without touching its arguments, since a ZAQKY project has no information file to write.
template <class Handler>
BOOL ZaqkyFileHandler<Handler>::CreateZaqx_datFile(CString*, ZaqkymPrjInf*) {
  return TRUE;
}
