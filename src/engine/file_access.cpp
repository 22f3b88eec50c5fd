#include <cstdlib>
#include <memory>

#include "dtesk/raw_file_handler.h"
#include "dtesk/tables.h"
#include "interface/reporting.h"

// Opening, reading, writing and closing single files, with temporary copies for the kinds whose
// row names a converter.

using dtesk::reporting::kTemporaryKind;
using dtesk::reporting::Reporting;

namespace {

constexpr SHORT kReadMode = 0;            // modeRead
constexpr SHORT kSharedReadMode = 0x40;   // modeRead | shareDenyNone
constexpr SHORT kWriteBackMode = 0x1011;  // modeCreate | modeWrite | shareExclusive
// modeCreate | modeNoTruncate | modeReadWrite | shareExclusive: the copy's name was made, empty,
// for this open alone, so it is written in place; nothing there needs keeping until the close.
constexpr UINT kTemporaryCopyMode = 0x3012;
constexpr const char* kTemporaryPrefix = "GCFile";

bool IsReadMode(SHORT openMode) { return openMode == kReadMode || openMode == kSharedReadMode; }

// Failures on the file of a converted kind concern its temporary copy.
SHORT ReportKind(const VEZTeskCFile& file) {
  return file.m_nConverter != 0 ? kTemporaryKind : file.m_nKind;
}

// Opens the real file of a kind without converter for reading; the open's own look at the file
// gives its length.
BOOL OpenRealFileForReading(VEZTeskRawFileHandler& handler, VEZTeskCFile& file, LONG* length) {
  CFileException error;
  ULONGLONG size = 0;
  const UINT flags = static_cast<UINT>(static_cast<int>(file.m_nOpenMode));
  if (dtesk::platform::OpenWithLength(file, file.m_strRealPath, flags, size, &error)) {
    *length = static_cast<LONG>(static_cast<ULONG>(size));
    return TRUE;
  }
  dtesk::reporting::RecordFileFailure(handler, error, file.m_nKind);
  return FALSE;
}

}  // namespace

BOOL VEZTeskRawFileHandler::OpenOnTemporaryCopy(VEZTeskCFile& file, CString* temporaryPath) {
  file.m_bExpanded = 1;
  const std::unique_ptr<char, decltype(&std::free)> name(crt::_tempnam(nullptr, kTemporaryPrefix),
                                                         &std::free);
  if (name == nullptr) {
    dtesk::reporting::RecordOsFailure(*this, static_cast<LONG>(GetLastError()), nullptr,
                                      kTemporaryKind);
    return FALSE;
  }
  *temporaryPath = name.get();
  CFileException error;
  if (!file.Open(*temporaryPath, kTemporaryCopyMode, &error)) {
    dtesk::reporting::RecordFileFailure(*this, error, kTemporaryKind);
    return FALSE;
  }
  if (!IsReadMode(file.m_nOpenMode)) return TRUE;
  return Reporting(*this, kTemporaryKind, [&] { return ConvertersRead(file.m_nConverter, &file); });
}

BOOL VEZTeskRawFileHandler::OpenOnRealFile(VEZTeskCFile& file) {
  CFileException error;
  const UINT flags = static_cast<UINT>(static_cast<int>(file.m_nOpenMode));
  if (file.Open(file.m_strRealPath, flags, &error)) return TRUE;
  dtesk::reporting::RecordFileFailure(*this, error, file.m_nKind);
  return FALSE;
}

int VEZTeskRawFileHandler::OpenExpanded(const S_RawFileInf* fileTable, VEZTeskCFile** file,
                                        LONG* length, SHORT openMode, CString* fileName, SHORT kind,
                                        CString* projectPath) {
  *file = nullptr;
  const S_RawFileInf* row = dtesk::engine::KindRow(fileTable, kind);
  if (row == nullptr || row->bValid == FALSE) return FALSE;

  std::unique_ptr<VEZTeskCFile> object;
  const BOOL created = Reporting(*this, kind, [&] {
    CString realPath;
    if (!ComposeFilePath(*row, projectPath, fileName, kind, &realPath)) return FALSE;
    object = std::make_unique<VEZTeskCFile>();
    object->m_bExpanded = 0;
    object->m_nKind = kind;
    object->m_nOpenMode = openMode;
    object->m_nConverter = static_cast<SHORT>(row->wConverter);
    object->m_strRealPath = std::move(realPath);
    return TRUE;
  });
  if (!created) return FALSE;

  CString temporaryPath;
  BOOL opened;
  if (object->m_nConverter != 0) {
    opened = OpenOnTemporaryCopy(*object, &temporaryPath);
  } else if (IsReadMode(openMode)) {
    opened = OpenRealFileForReading(*this, *object, length);
  } else {
    opened = OpenOnRealFile(*object);
  }
  // A converted file's length is that of its temporary copy, once converted.
  if (opened && object->m_nConverter != 0 && IsReadMode(openMode)) {
    opened = Reporting(*this, ReportKind(*object), [&] {
      *length = static_cast<LONG>(static_cast<ULONG>(object->GetLength()));
      return TRUE;
    });
  }
  if (opened) {
    opened = Reporting(*this, kind, [&] {
      m_OpenFileList.AddTail(object.get());
      return TRUE;
    });
  }
  if (!opened) {
    object.reset();
    if (!temporaryPath.IsEmpty()) crt::remove(temporaryPath);
    return FALSE;
  }
  *file = object.release();
  return TRUE;
}

int VEZTeskRawFileHandler::Read(VEZTeskCFile* file, unsigned char* buffer, LONG count,
                                LONG* bytesRead) {
  return Reporting(*this, ReportKind(*file), [&] {
    *bytesRead = count > 0 ? static_cast<LONG>(file->Read(buffer, static_cast<UINT>(count))) : 0;
    return TRUE;
  });
}

int VEZTeskRawFileHandler::Write(VEZTeskCFile* file, unsigned char* buffer, LONG count) {
  return Reporting(*this, ReportKind(*file), [&] {
    if (count > 0) file->Write(buffer, static_cast<UINT>(count));
    return TRUE;
  });
}

// Exceptions from closing the file or removing its temporary copy reach the caller; the object
// then stays listed until the handler is destroyed. An object this handler does not list is left
// alone (FALSE, nothing recorded).
int VEZTeskRawFileHandler::CloseExpanded(VEZTeskCFile* file) {
  const POSITION listed = m_OpenFileList.Find(file);
  if (listed == nullptr) return FALSE;
  if (file->m_nOpenMode == kWriteBackMode && file->m_nConverter != 0 &&
      !ConvertersWrite(file->m_nConverter, file)) {
    return FALSE;
  }
  if (file->m_bExpanded == 1) {
    const CString temporaryPath = file->GetFilePath();
    file->Close();
    CFile::Remove(temporaryPath);
  } else {
    file->Close();
  }
  m_OpenFileList.RemoveAt(listed);
  delete file;
  return TRUE;
}
