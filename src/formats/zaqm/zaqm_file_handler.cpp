/*
 * Binds the general file engine to the ZAQM tables. The methods add no file logic of their own:
 * they pass their arguments on, together with the kind table for work on single files or the
 * wildcard table for work on whole project directories. The constructor has to make the kind table
 * known first, and after that the handler keeps no state here between calls.
 */
#include "dtesk/zaqm_file_handler.h"

// The engine reaches the rows of the handler's own table by its first row.
VEZTeskZAQMFileHandler::VEZTeskZAQMFileHandler() {
  // Calls such as Delete pass the table as a bare pointer, which carries no row count, so the
  // table is registered before any of them can run.
  dtesk::engine::KnowKindTable(dtesk::engine::TableOf(m_lpbExpName));
}
VEZTeskZAQMFileHandler::~VEZTeskZAQMFileHandler() = default;

int VEZTeskZAQMFileHandler::Open(VEZTeskCFile** file, LONG* length, SHORT openMode,
                                 CString* fileName, SHORT kind, CString* projectPath) {
  return OpenExpanded(m_lpbExpName, file, length, openMode, fileName, kind, projectPath);
}

// Needs no kind or table, because the file object from Open is all that CloseExpanded is given.
int VEZTeskZAQMFileHandler::Close(VEZTeskCFile* file) { return CloseExpanded(file); }

int VEZTeskZAQMFileHandler::Delete(CString* fileName, SHORT kind, CString* projectPath) {
  // The engine's signature takes a mutable table; it only reads it.
  return VEZTeskRawFileHandler::Delete(const_cast<S_RawFileInf*>(m_lpbExpName), fileName, kind,
                                       projectPath);
}

int VEZTeskZAQMFileHandler::DeleteProjectDir(CString* path, LONG scope, LONG depth,
                                             const S_PrjFileWild** /*wildcards*/) {
  // The wildcard argument is ignored, so a caller cannot substitute another table. The engine gets
  // the address of a local pointer set to the first row; if it moves that pointer, the next call
  // still starts at the top.
  const S_PrjFileWild* walk = m_lpbPrjFileWild;
  return VEZTeskRawFileHandler::DeleteProjectDir(path, scope, depth, &walk);
}

int VEZTeskZAQMFileHandler::ClearProjectDir(CString* path, LONG scope, LONG depth,
                                            const S_PrjFileWild** /*wildcards*/) {
  const S_PrjFileWild* walk = m_lpbPrjFileWild;
  return VEZTeskRawFileHandler::ClearProjectDir(path, scope, depth, &walk);
}

int VEZTeskZAQMFileHandler::CopyProjectDir(CString* source, CString* target, LONG scope, LONG depth,
                                           const S_PrjFileWild** /*wildcards*/) {
  // Row order matters for the copy, since a level's rows must stand between its opening and
  // closing row.
  const S_PrjFileWild* walk = m_lpbPrjFileWild;
  return VEZTeskRawFileHandler::CopyProjectDir(source, target, scope, depth, &walk);
}

int VEZTeskZAQMFileHandler::CreateProjectDir(CString* path, CString* name, LONG type,
                                             void* /*projectInfo*/) {
  // The project information is not passed on: this format creates the directory from path, name
  // and type alone.
  return VEZTeskRawFileHandler::CreateProjectDir(path, name, type, nullptr);
}

int VEZTeskZAQMFileHandler::RenameProjectDir(CString* path, CString* newName, LONG type) {
  return VEZTeskRawFileHandler::RenameProjectDir(path, newName, type);
}

int VEZTeskZAQMFileHandler::GetCommonHeader(CString* fileName, SHORT kind, CString* projectPath,
                                            unsigned char* header) {
  // The engine's version takes the kind table as an extra last argument, as do the two header
  // readers below.
  return VEZTeskRawFileHandler::GetCommonHeader(fileName, kind, projectPath, header, m_lpbExpName);
}

int VEZTeskZAQMFileHandler::GetTopComment_IEC1131(char* comment, LONG commentSize,
                                                  CString* fileName, SHORT kind,
                                                  CString* projectPath) {
  return VEZTeskRawFileHandler::GetTopComment_IEC1131(comment, commentSize, fileName, kind,
                                                      projectPath, m_lpbExpName);
}

int VEZTeskZAQMFileHandler::GetHeaderInfEx(CString* fileName, SHORT kind, CString* projectPath,
                                           _STCOMMONHEADER_EX* info) {
  return VEZTeskRawFileHandler::GetHeaderInfEx(fileName, kind, projectPath, info, m_lpbExpName);
}

int VEZTeskZAQMFileHandler::ConvertersRead(SHORT converter, VEZTeskCFile* file) {
  return VEZTeskRawFileHandler::ConvertersRead(converter, file);
}

int VEZTeskZAQMFileHandler::ConvertersWrite(SHORT converter, VEZTeskCFile* file) {
  return VEZTeskRawFileHandler::ConvertersWrite(converter, file);
}
