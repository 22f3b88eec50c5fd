#pragma once

// The host's file object: a CFile that also remembers how the engine opened it. The engine sets the
// members on open and reads them on close; the object itself adds no behaviour.

#include "dtesk/cstring.h"
#include "dtesk/export.h"
#include "dtesk/file.h"

class DTESK_API VEZTeskCFile : public CFile {
 public:
  VEZTeskCFile();
  ~VEZTeskCFile() override;
  VEZTeskCFile(const VEZTeskCFile&) = delete;
  VEZTeskCFile& operator=(const VEZTeskCFile&) = delete;

  SHORT m_nOpenMode = 0;   // the CFile open flags the caller asked for
  SHORT m_nKind = 0;       // file kind
  SHORT m_bExpanded = 0;   // 1 while the object is open on a temporary copy
  SHORT m_nConverter = 0;  // converter number of the kind's row, 0 for none
  CString m_strRealPath;   // full path of the real file
};
