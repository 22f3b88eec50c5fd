/*
 * Holds the base behaviour of a file handler that owns the file objects in its open list. The
 * default operations refuse in two ways: opening, closing, listing, deleting and the project
 * queries return FALSE and record nothing, while the three header and comment queries also record
 * kNotSupported through the handler. The converters are the exception and answer TRUE. None of
 * these defaults writes to its output arguments.
 */
#include "dtesk/error_codes.h"
#include "dtesk/raw_file_handler.h"
#include "interface/reporting.h"

// Construction, destruction and the defaults of the operations that a format replaces when it
// offers them.

using dtesk::reporting::RecordCode;

namespace {

// Sets how many nodes the list allocates at a time; it does not limit the number of open files.
constexpr int kOpenFileListBlockSize = 10;

}  // namespace

VEZTeskRawFileHandler::VEZTeskRawFileHandler() : m_OpenFileList(kOpenFileListBlockSize) {}

VEZTeskRawFileHandler::~VEZTeskRawFileHandler() {
  // The list holds untyped pointers and frees only its own nodes, so each object still listed is
  // deleted here. Whoever deletes a file object earlier must take it off the list first, or it is
  // deleted twice.
  while (!m_OpenFileList.IsEmpty()) {
    delete static_cast<VEZTeskCFile*>(m_OpenFileList.RemoveHead());
  }
}

void VEZTeskRawFileHandler::SetTeskManagerAddr(GCDataTeskerManager* manager) {
  VEZTeskErrorHandler::SetTeskManagerAddr(manager);
}

int VEZTeskRawFileHandler::OpenFileCount() const { return m_OpenFileList.GetCount(); }

int VEZTeskRawFileHandler::Open(VEZTeskCFile**, LONG*, SHORT, CString*, SHORT, CString*) {
  return FALSE;
}

int VEZTeskRawFileHandler::Close(VEZTeskCFile*) { return FALSE; }

int VEZTeskRawFileHandler::GetFileList(CStringArray*, CString*, CString*) { return FALSE; }

int VEZTeskRawFileHandler::GetFileList(CStringArray*, SHORT, CString*) { return FALSE; }

int VEZTeskRawFileHandler::Found(CString*, SHORT, CString*, int*) { return FALSE; }

int VEZTeskRawFileHandler::GetAllFileList(void**, LONG*, CString*, SHORT) { return FALSE; }

int VEZTeskRawFileHandler::GetAllFileList_SizeLimitation(void**, LONG*, CString*, SHORT, ULONG,
                                                         ULONG*, ULONG*, ULONG*) {
  return FALSE;
}

int VEZTeskRawFileHandler::GetFileInf(CTime*, LONG*, CString*, SHORT, CString*) { return FALSE; }

int VEZTeskRawFileHandler::Delete(CString*, SHORT, CString*) { return FALSE; }

int VEZTeskRawFileHandler::GetProjectAttr(CString*, LONG*, CTime*, CString*, USHORT*, CString*,
                                          CString*, CString*, CString*, CString*, CString*) {
  return FALSE;
}

int VEZTeskRawFileHandler::GetProjectAttrRoughly(CString*, LONG*, CTime*, CString*, USHORT*,
                                                 CString*, CString*, CString*, CString*, CString*,
                                                 SHORT, CString*) {
  return FALSE;
}

// TRUE here means that there was nothing to convert: the file is left exactly as it was.
int VEZTeskRawFileHandler::ConvertersRead(SHORT, VEZTeskCFile*) { return TRUE; }

int VEZTeskRawFileHandler::ConvertersWrite(SHORT, VEZTeskCFile*) { return TRUE; }

// A caller that gets FALSE finds the reason in the handler; the buffer keeps its old content.
int VEZTeskRawFileHandler::GetCommonHeader(CString*, SHORT, CString*, unsigned char*) {
  RecordCode(*this, dtesk::errors::kNotSupported);
  return FALSE;
}

int VEZTeskRawFileHandler::GetTopComment_IEC1131(char*, LONG, CString*, SHORT, CString*) {
  RecordCode(*this, dtesk::errors::kNotSupported);
  return FALSE;
}

int VEZTeskRawFileHandler::GetHeaderInfEx(CString*, SHORT, CString*, _STCOMMONHEADER_EX*) {
  RecordCode(*this, dtesk::errors::kNotSupported);
  return FALSE;
}
