// The converters on files: the packed program file at a file object's real path on one side, the
// object's temporary copy on the other.

#include "formats/common/packing.h"

#include <memory>

#include "dtesk/error_codes.h"
#include "dtesk/tesk_file.h"
#include "interface/reporting.h"
#include "platform/platform.h"

namespace dtesk::common {
namespace {

// A file failure together with the kind it is reported under: the packed file's own kind, or 93
// for the temporary copy. It owns the exception, which is deleted with the last copy: a failure
// can be dropped unreported when a write that failed earlier is thrown in its place.
class KindedFileFailure {
 public:
  KindedFileFailure(CFileException* exception, SHORT kind)
      : exception_(exception, [](CFileException* e) { e->Delete(); }), kind_(kind) {}

  CFileException& exception() const { return *exception_; }
  SHORT kind() const { return kind_; }

 private:
  std::shared_ptr<CFileException> exception_;
  SHORT kind_;
};

class FileSource final : public ByteSource {
 public:
  FileSource(CFile& file, SHORT kind) : file_(file), kind_(kind) {}
  std::size_t Read(BYTE* buffer, std::size_t count) override {
    try {
      return file_.Read(buffer, static_cast<UINT>(count));
    } catch (CFileException* exception) {
      throw KindedFileFailure{exception, kind_};
    }
  }

 private:
  CFile& file_;
  SHORT kind_;
};

class FileSink final : public ByteSink {
 public:
  FileSink(CFile& file, SHORT kind) : file_(file), kind_(kind) {}
  void Write(const BYTE* data, std::size_t count) override {
    try {
      file_.Write(data, static_cast<UINT>(count));
    } catch (CFileException* exception) {
      throw KindedFileFailure{exception, kind_};
    }
  }

 private:
  CFile& file_;
  SHORT kind_;
};

class ReplacementSink final : public ByteSink {
 public:
  ReplacementSink(platform::FileReplacement& replacement, SHORT kind)
      : replacement_(replacement), kind_(kind) {}
  void Write(const BYTE* data, std::size_t count) override {
    try {
      replacement_.Write(data, static_cast<UINT>(count));
    } catch (CFileException* exception) {
      throw KindedFileFailure{exception, kind_};
    }
  }

 private:
  platform::FileReplacement& replacement_;
  SHORT kind_;
};

void RewindCopy(VEZTeskCFile& copy) {
  try {
    copy.SeekToBegin();
  } catch (CFileException* exception) {
    throw KindedFileFailure{exception, reporting::kTemporaryKind};
  }
}

// Runs a conversion body and records whatever it throws (level 5); FALSE then.
template <class Body>
BOOL Reported(VEZTeskErrorHandler& handler, Body&& body) {
  try {
    return reporting::Reporting(handler, reporting::kNoKind, std::forward<Body>(body));
  } catch (const KindedFileFailure& failure) {
    reporting::RecordFileFailure(handler, failure.exception(), failure.kind());
    return FALSE;
  }
}

BOOL Converted(VEZTeskErrorHandler& handler, Conversion conversion) {
  if (conversion == Conversion::done) return TRUE;
  reporting::RecordCode(handler, dtesk::errors::kMalformedFile);
  return FALSE;
}

}  // namespace

BOOL UnpackFileToCopy(VEZTeskErrorHandler& handler, VEZTeskCFile* file) {
  const SHORT kind = file->m_nKind;
  return Reported(handler, [&] {
    CFile packed;
    CFileException error;
    if (!packed.Open(file->m_strRealPath, CFile::modeRead, &error)) {
      reporting::RecordFileFailure(handler, error, kind);
      return FALSE;
    }
    FileSource source(packed, kind);
    FileSink sink(*file, reporting::kTemporaryKind);
    if (!Converted(handler, UnpackProgram(source, sink, HeaderBlockCount(kind)))) return FALSE;
    RewindCopy(*file);
    try {
      packed.Close();
    } catch (CFileException* exception) {
      throw KindedFileFailure{exception, kind};
    }
    return TRUE;
  });
}

BOOL PackCopyToFile(VEZTeskErrorHandler& handler, VEZTeskCFile* file) {
  const SHORT kind = file->m_nKind;
  return Reported(handler, [&] {
    platform::FileReplacement replacement;
    CFileException error;
    if (!replacement.Begin(file->m_strRealPath, &error)) {
      reporting::RecordFileFailure(handler, error, kind);
      return FALSE;
    }
    RewindCopy(*file);
    FileSource source(*file, reporting::kTemporaryKind);
    ReplacementSink sink(replacement, kind);
    if (!Converted(handler, PackProgram(source, sink, HeaderBlockCount(kind)))) return FALSE;
    if (!replacement.Commit(&error)) {
      reporting::RecordFileFailure(handler, error, kind);
      return FALSE;
    }
    return TRUE;
  });
}

}  // namespace dtesk::common
