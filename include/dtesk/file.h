#pragma once

// CFile: a file opened by Windows path, with the MFC open flags, sharing and error reporting.
//
// Open never throws: on failure it returns FALSE and fills the caller's CFileException (cause from
// OsErrorToException of the Windows error, m_lOsError that error, m_strFileName the name as
// passed). Read, Write, Seek, GetLength, SetLength, Flush, Close and the static calls throw a
// `CFileException*` (allocated with new; the catcher calls Delete()).
//
// Open: access is flags & 3 (modeRead, modeWrite, modeReadWrite); sharing flags & 0x70. modeCreate
// creates or truncates; with modeNoTruncate it opens or creates; otherwise the file must exist.
//   result                             Windows error
//   directory on the way missing       3
//   file missing (no modeCreate)       2
//   a directory, FIFO, socket or       5
//     device (refused at once, never
//     waited on); a read-only file
//     opened for writing or truncated;
//     modeCreate (truncating) over a
//     hidden or system file
//   another open's sharing refuses     32
//   a name with * ? " < > | or a       123
//     control character
//   full path of 260 bytes or more     206
// Sharing: shareExclusive and shareCompat share nothing; shareDenyWrite shares reading,
// shareDenyRead shares writing, shareDenyNone both. A second open fails (32) when either side's
// access is not allowed by the other's sharing, in this process or another using this library.
// Sharing is checked before anything is truncated. While a file is open it cannot be removed (32).
// Creating or writing a file sets its archive attribute.
//
// All or nothing: modeCreate without modeNoTruncate in shareExclusive or shareCompat keeps the old
// content until Close. An existing entry is opened, checked and locked as for every open, but not
// truncated; the object writes, reads, seeks and measures a new private file in the same
// directory, which Close puts in place whole (owner, group, mode and extended attributes of the
// old file kept, archive set). Until then the name, its status and every search show the old
// file; searches never show the private file. A missing entry is not created at the open: the
// name appears at Close with the whole content, and Close fails with 80 when an entry of that
// name (in any case) appeared meanwhile. When Close cannot put the content in place, it throws
// that error; after a Write, SetLength or CopyFileData into it has failed (and thrown), Close
// drops it without throwing again. Either way the old file stays as it was (a new one does not
// appear); Abort drops the new content the same way. A file with several hard links, or one
// opened through a symbolic link, is truncated and written in place instead: a failure there can
// leave part of the new content. Every other create writes in place.
// On Windows the old file is held open sharing nothing until Close, which ends the hold and puts
// the new content in its place (ReplaceFileW: the old file's security, creation time and named
// streams kept); an open that comes between the two makes Close fail and the old file stays.

#include <cstddef>
#include <memory>

#include "dtesk/cstring.h"
#include "dtesk/exceptions.h"
#include "dtesk/export.h"
#include "dtesk/object.h"
#include "dtesk/time.h"
#include "dtesk/types.h"

struct DTESK_API CFileStatus {
  CTime m_ctime;         // creation time
  CTime m_mtime;         // last modification time
  CTime m_atime;         // last access time
  ULONGLONG m_size = 0;  // size in bytes
  BYTE m_attribute = 0;  // CFile::Attribute bits
  BYTE m_padding = 0;
  char m_szFullName[260] = {};  // full Windows path
};

class CFile;

namespace dtesk::platform::detail {
struct OpenFileAccess;  // the file layer's own access to an open CFile's descriptor and name
}  // namespace dtesk::platform::detail

namespace dtesk::platform {

// Copies the rest of `source` (from its position to its end) to `target` at its position, exactly
// as a loop of source.Read and target.Write would, and throws as they do (CFileException* naming
// the file that failed; diskFull when no space is left). Inside the kernel where the file system
// can (copy_file_range), through one buffer elsewhere. Returns the number of bytes copied.
DTESK_API ULONGLONG CopyFileData(CFile& source, CFile& target);

// CopyFileData, then `source`'s status as CFile's own GetStatus gives it once the copy is done:
// TRUE, or FALSE with the last error set when the status cannot be read (the copy throws as
// CopyFileData does). Where the system copies in the kernel, the look that the status takes also
// tells it that the source has nothing more to give, which spares the call that would find the end.
DTESK_API BOOL CopyFileDataAndStatus(CFile& source, CFile& target, CFileStatus& status);

// Opens `file` as CFile's own Open does (an override in a derived class is not called) and gives
// the file's length as the open found it: the open's one look at the descriptor serves both, where
// Open and GetLength look twice.
DTESK_API BOOL OpenWithLength(CFile& file, LPCTSTR fileName, UINT openFlags, ULONGLONG& length,
                              CFileException* error = nullptr);

}  // namespace dtesk::platform

class DTESK_API CFile : public CObject {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20,
  };
  enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens as Open does; throws the CFileException on failure.
  CFile(LPCTSTR fileName, UINT openFlags);
  // Closes the file if open, as Close does but without throwing; while an exception unwinds the
  // stack, an all-or-nothing open's new content is dropped instead, as Abort drops it.
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // See the table above. An already open object is closed first.
  virtual BOOL Open(LPCTSTR fileName, UINT openFlags, CFileException* error = nullptr);

  // Reads up to `count` bytes at the current position; returns the number read (0 at the end).
  virtual UINT Read(void* buffer, UINT count);
  // Writes `count` bytes at the current position (all of them, or throws: diskFull for no space).
  virtual void Write(const void* buffer, UINT count);
  // Moves the position by `offset` from begin, current or end; returns the new position.
  // A position before the start throws badSeek (error 131).
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin();
  ULONGLONG SeekToEnd();
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  // Cuts or extends (with zeros) the file to `length` bytes.
  virtual void SetLength(ULONGLONG length);
  // Writes the file's data to the disk.
  virtual void Flush();
  // Closes the file; throws when the close fails (the object is closed all the same). Puts the new
  // content of an all-or-nothing open in place (see above).
  virtual void Close();
  // Closes the file if open, ignoring every failure; drops the new content of an all-or-nothing
  // open.
  virtual void Abort();

  // The full path of the open file (its last component in the spelling on disk), "" when closed.
  virtual CString GetFilePath() const;
  // The last component of GetFilePath ("a.b.c").
  virtual CString GetFileName() const;
  // GetFileName without its last extension ("a.b"; ".x" gives "").
  virtual CString GetFileTitle() const;
  virtual void SetFilePath(LPCTSTR newName);

  // Status of the open file; FALSE (last error set) on failure.
  BOOL GetStatus(CFileStatus& status) const;
  // Status of the named file or directory: m_szFullName the full path, attributes without
  // "normal", a zero creation or access time replaced by the modification time. FALSE (last error
  // set) when it cannot be read.
  static BOOL GetStatus(LPCTSTR fileName, CFileStatus& status);
  // Sets times (when m_mtime is not 0; access and creation times where non-zero; a creation time
  // is set on Windows only: no Linux call sets one) and attributes: for a read-only file whose
  // attributes change, the attributes first, else last. Throws on failure.
  static void SetStatus(LPCTSTR fileName, const CFileStatus& status);
  // Removes a file. Throws with the file name: 2 fileNotFound, 3 badPath, 5 accessDenied (read-only
  // or a directory), 32 sharingViolation (open elsewhere).
  static void Remove(LPCTSTR fileName);
  // Renames a file or directory (see crt::rename). Throws with the old name: 183 accessDenied when
  // the target exists, 2 fileNotFound, 32 sharingViolation.
  static void Rename(LPCTSTR oldName, LPCTSTR newName);

  // True while a file is open.
  bool IsOpen() const { return fd_ >= 0; }

 private:
  friend ULONGLONG dtesk::platform::CopyFileData(CFile& source, CFile& target);
  friend struct dtesk::platform::detail::OpenFileAccess;
  friend BOOL dtesk::platform::OpenWithLength(CFile& file, LPCTSTR fileName, UINT openFlags,
                                              ULONGLONG& length, CFileException* error);
  // Open; `length`, when given, receives the file's length as the open found it.
  BOOL OpenAndMeasure(LPCTSTR fileName, UINT openFlags, CFileException* error, ULONGLONG* length);
  // Sets the archive bit at the first write of this open; throws as Write does.
  void MarkWritten();
  // Throws `error` for a failed change of the content; the new content of an all-or-nothing open
  // is then never put in place.
  [[noreturn]] void FailChange(DWORD error);

  // The new content of an all-or-nothing open and the entry it replaces; each system has its own.
  struct Replacement;
  // Deletes a Replacement where its type is complete, so that what CFile does alike on every
  // system is written without it. Takes over from std::unique_ptr<Replacement>.
  struct ReplacementDeleter {
    ReplacementDeleter() = default;
    ReplacementDeleter(std::default_delete<Replacement>) {}
    void operator()(Replacement* replacement) const;
  };
  std::unique_ptr<Replacement, ReplacementDeleter> replacement_;
  int uncaughtAtOpen_ = 0;  // exceptions in flight when the file was opened

  int fd_ = -1;
  UINT access_ = 0;          // flags & 3 of the open
  bool archiveSet_ = false;  // the archive bit has been set for this open
  CString m_strFileName;     // full path
};
