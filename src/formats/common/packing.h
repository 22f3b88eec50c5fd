#pragma once

// Packing of program files, shared by the ZAQR and both ZAQKY handlers.
//
// A program file begins with one verbatim block (two for kinds 5 and 7); each block's first byte is
// its own length, that byte included. Then come the records:
//
//   packed form (on disk):  c, data[c - 2]           ... 0      (c - 1 bytes a record, end byte 0)
//   plain form (for host):  c, data[c - 2], c        ...        (c bytes a record, no end byte)
//
// The byte-level converters below define the result; the handler-level operations at the end tie
// them to the real file and the temporary copy of a VEZTeskCFile and report through the handler.

#include <cstddef>

#include "dtesk/tables.h"
#include "dtesk/types.h"

class VEZTeskCFile;
class VEZTeskErrorHandler;

namespace dtesk::common {

// Number of verbatim blocks in front of the records: 2 for kinds 5 and 7, else 1.
int HeaderBlockCount(short kind);

// Byte streams the converters read and write. Read returns the number of bytes read, 0 only at the
// end of the data. Failures are thrown; the converters let every exception pass through untouched.
// Once the output exceeds one write (1 MiB), the sink's writes are made, in order and one at a
// time, on a thread of the conversion while the caller's thread goes on reading: a source and its
// sink must not share unguarded state. A failed write is thrown on the caller's thread, in place of
// anything the caller's thread met after the block was handed over, and ends the conversion with
// no later write made, as if every write had been made at once.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Read(BYTE* buffer, std::size_t count) = 0;
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(const BYTE* data, std::size_t count) = 0;
};

enum class Conversion {
  done,     // the whole destination was written
  damaged,  // the source ended early or holds a record that cannot be converted (error 513)
};

// Unpacks: copies the header blocks, then turns every packed record into its plain form, up to the
// end byte; bytes after the end byte are not read. `damaged` when:
//   - a header block's length byte is 0, or the source ends inside a header block or before the
//     end byte (also right after a record);
//   - a record's length byte is 1 (it would make no progress).
// On `damaged` the sink holds part of the plain form.
Conversion UnpackProgram(ByteSource& packed, ByteSink& plain, int headerBlocks);

// Packs: copies the header blocks, then drops the repeated length byte of every plain record and
// writes the end byte 0 when the plain data is exhausted. A plain record of length 1 is dropped
// whole. `damaged` when:
//   - a header block's length byte is 0, or the source ends inside a header block;
//   - a record's length byte is 0, or the source ends inside a record.
// On `damaged` the sink holds part of the packed form.
Conversion PackProgram(ByteSource& plain, ByteSink& packed, int headerBlocks);

// Each handler's ConvertersRead and ConvertersWrite call its UnpackPrg and PackPrg for converter
// kProgramConverter and answer TRUE, touching nothing, for any other number.

// UnpackPrg: reads the packed file at file->m_strRealPath (kind file->m_nKind) and writes its plain
// form into `file`, the open temporary copy, which is then positioned at its start; TRUE.
// Failures, each recorded in `handler` (level 5), give FALSE and leave the copy partly filled:
//   packed file cannot be opened          the open's CFileException, kind m_nKind
//   read of the packed file throws        the thrown CFileException, kind m_nKind
//   write to the copy throws              the thrown CFileException, kind 93
//   packed data ends early or is damaged  error 513
//   no memory                             memory exception
// The packed file is closed on every path.
BOOL UnpackFileToCopy(VEZTeskErrorHandler& handler, VEZTeskCFile* file);

// PackPrg: replaces the file at file->m_strRealPath with the packed form of the whole content of
// `file`, the open temporary copy (read from its start; it stays open); TRUE.
// The packed form is written through the platform's whole-file replace: the existing entry keeps
// its spelling, mode and attributes, and on every failure the real file stays byte for byte as it
// was and nothing else is left beside it. (A file with several hard links, or a symbolic link, is
// rewritten in place after the same checks; a failure while writing can leave it partly written.)
// Failures, each recorded in `handler` (level 5), give FALSE:
//   real file refused (read-only, open elsewhere, bad path)   CFileException, kind m_nKind
//   writing or replacing the real file fails                   CFileException, kind m_nKind
//   read of the copy throws                                    the thrown CFileException, kind 93
//   plain data ends inside a header block or is damaged        error 513
//   no memory                                                  memory exception
BOOL PackCopyToFile(VEZTeskErrorHandler& handler, VEZTeskCFile* file);

}  // namespace dtesk::common
