#pragma once

// The universal handler: plain files of an ordinary directory, above all cabinet files, without any
// project layout. Kind 0 stands for the entries without extension, kind 121 for the ".cab" files;
// every other kind is refused. Besides the listings by extension and by kind it lists every file of
// a directory as packed S_UnivFileEntry records, optionally limited by size.

#include "dtesk/export.h"
#include "dtesk/raw_file_handler.h"
#include "dtesk/univ_file_entry.h"

class DTESK_API VEZTeskUNIVFileHandler : public VEZTeskRawFileHandler {
 public:
  VEZTeskUNIVFileHandler();
  ~VEZTeskUNIVFileHandler() override;

  int Open(VEZTeskCFile** file, LONG* length, SHORT openMode, CString* fileName, SHORT kind,
           CString* projectPath) override;
  int Close(VEZTeskCFile* file) override;
  int Found(CString* fileName, SHORT kind, CString* projectPath, int* found) override;
  using VEZTeskRawFileHandler::Found;
  int Delete(CString* fileName, SHORT kind, CString* projectPath) override;
  using VEZTeskRawFileHandler::Delete;

  // The upper-cased titles of every entry of directoryPath (ending in '\') named "*.extension",
  // directories included (not "." and ".."), in search order; extension comes without its dot.
  // Nothing found: TRUE and an empty list. A failed search (recorded under kind 0) leaves the list
  // empty.
  int GetFileList(CStringArray* list, CString* extension, CString* directoryPath) override;
  // The listing by extension with the extension of the kind's row; an invalid kind records error 2.
  int GetFileList(CStringArray* list, SHORT kind, CString* projectPath) override;

  // GetAllFileList_SizeLimitation without a size limit.
  int GetAllFileList(void** list, LONG* count, CString* projectPath, SHORT kind) override;
  // Lists the files of projectPath (kind is not used) as S_UnivFileEntry records, in search order,
  // leaving out directories, hidden files (counted in *hiddenCount), names longer than 12 bytes or
  // with a title longer than 8 (*badNameCount) and, when sizeLimit is not 0, files larger than
  // sizeLimit (*overSizeCount); each counter may be null. *list receives a block of *count entries
  // allocated with new S_UnivFileEntry[], which the caller releases with delete[]; it is null when
  // *count is 0. A failure midway still hands out the entries gathered before it. The current
  // directory is changed during the walk and restored exactly on every path.
  int GetAllFileList_SizeLimitation(void** list, LONG* count, CString* projectPath, SHORT kind,
                                    ULONG sizeLimit, ULONG* overSizeCount, ULONG* badNameCount,
                                    ULONG* hiddenCount) override;

  static const S_RawFileInf m_lpbExpName[128];  // kinds 0 to 127

 private:
  int ConvertersRead(SHORT converter, VEZTeskCFile* file) override;
  int ConvertersWrite(SHORT converter, VEZTeskCFile* file) override;
};
