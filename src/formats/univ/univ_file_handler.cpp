/*
 * Ties the engine's general file operations to the UNIV kind table. Open, Found and Delete hand
 * that table on with the caller's arguments, while Close and the converters forward without it.
 * The constructor makes the table known to the engine, so this is done before an operation can run
 * on the object.
 */
#include "dtesk/univ_file_handler.h"

// The engine reaches the rows of the handler's own table by its first row.
VEZTeskUNIVFileHandler::VEZTeskUNIVFileHandler() {
  dtesk::engine::KnowKindTable(dtesk::engine::TableOf(m_lpbExpName));
}
VEZTeskUNIVFileHandler::~VEZTeskUNIVFileHandler() = default;

int VEZTeskUNIVFileHandler::Open(VEZTeskCFile** file, LONG* length, SHORT openMode,
                                 CString* fileName, SHORT kind, CString* projectPath) {
  return OpenExpanded(m_lpbExpName, file, length, openMode, fileName, kind, projectPath);
}

int VEZTeskUNIVFileHandler::Close(VEZTeskCFile* file) { return CloseExpanded(file); }

// The engine's signatures take a mutable table; they only read it.
int VEZTeskUNIVFileHandler::Found(CString* fileName, SHORT kind, CString* projectPath, int* found) {
  return VEZTeskRawFileHandler::Found(const_cast<S_RawFileInf*>(m_lpbExpName), fileName, kind,
                                      projectPath, found);
}

int VEZTeskUNIVFileHandler::Delete(CString* fileName, SHORT kind, CString* projectPath) {
  return VEZTeskRawFileHandler::Delete(const_cast<S_RawFileInf*>(m_lpbExpName), fileName, kind,
                                       projectPath);
}

int VEZTeskUNIVFileHandler::ConvertersRead(SHORT converter, VEZTeskCFile* file) {
  // The qualifier is needed: without it the call would find this same method again and recurse
  // without end.
  return VEZTeskRawFileHandler::ConvertersRead(converter, file);
}

int VEZTeskUNIVFileHandler::ConvertersWrite(SHORT converter, VEZTeskCFile* file) {
  return VEZTeskRawFileHandler::ConvertersWrite(converter, file);
}
