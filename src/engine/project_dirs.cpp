#include "engine/raw_file_handler.h"

// Creating, renaming, clearing, deleting and copying project directories.

int VEZTeskRawFileHandler::DeleteProjectDir(CString*, LONG, LONG, const S_PrjFileWild**) { return FALSE; }
int VEZTeskRawFileHandler::ClearProjectDir(CString*, LONG, LONG, const S_PrjFileWild**) { return FALSE; }
int VEZTeskRawFileHandler::ClearDir_File(CString*, LONG, const char*, LONG) { return FALSE; }
int VEZTeskRawFileHandler::CopyProjectDir(CString*, CString*, LONG, LONG, const S_PrjFileWild**) { return FALSE; }
int VEZTeskRawFileHandler::CopyDir_File(CString*, CString*, LONG, const char*, LONG, int) { return FALSE; }
int VEZTeskRawFileHandler::CopyFileA(CString*, CString*) { return FALSE; }
int VEZTeskRawFileHandler::CreateProjectDir(CString*, CString*, LONG, void*) { return FALSE; }
int VEZTeskRawFileHandler::RenameProjectDir(CString*, CString*, LONG) { return FALSE; }
