#pragma once

// The Windows file layer's own access to an open CFile (a friend of the class).

#include <cstdint>

#include "dtesk/file.h"

namespace dtesk::platform::detail {

struct OpenFileAccess {
  static int Descriptor(const CFile& file) { return file.fd_; }
  static const CString& Name(const CFile& file) { return file.m_strFileName; }
  // For a file whose new content goes in place whole at Close: keeps `attributes` to be given to
  // the entry once the content is in place, and answers true. A read-only private file could not
  // take the entry's place, and the replacement would take the old entry's attributes. False for
  // any other open (its attributes are set now).
  static bool SetAttributesAtCommit(CFile& file, std::uint32_t attributes);
};

}  // namespace dtesk::platform::detail
