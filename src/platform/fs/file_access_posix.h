#pragma once

// The POSIX file layer's own access to an open CFile (a friend of the class).

#include <functional>

#include "dtesk/file.h"

namespace dtesk::platform::detail {

struct OpenFileAccess {
  static int Descriptor(const CFile& file) { return file.fd_; }
  static const CString& Name(const CFile& file) { return file.m_strFileName; }
  // True for a file whose new content goes to a new entry and carries no stored attribute value:
  // a private file made for it, whose name does not begin with a dot (a dot name's new file stores
  // its archive bit at once). Its stored attributes then read as absent without a look.
  static bool NothingStored(const CFile& file);
  // CopyFileData's copy of the rest of `source` to `target`. Once the system has copied a first
  // part itself, `atEnd(copied)` (where given) may answer that the source has no more, sparing the
  // call that would find its end.
  static ULONGLONG CopyRest(CFile& source, CFile& target,
                            const std::function<bool(ULONGLONG copied)>& atEnd);
};

}  // namespace dtesk::platform::detail
