#include "host/messages.h"

namespace dtesk::host {
namespace {

struct CodeMessage {
  ULONG code;
  const char* text;
};

// Every code the library records.
constexpr CodeMessage kCodeMessages[] = {
    {1, "The operation is not supported for this kind of project."},
    {2, "The file kind is not supported by this project format."},
    {259, "A sub-project can only be created inside a project directory."},
    {261, "A file that a project copy requires is missing in the source."},
    {262, "The directory tree is nested deeper than the operation allows."},
    {513, "The file ends early or is not in the expected form."},
    {515, "The directory name is too long (at most 12 characters, or 8 with an extension of at most 3)."},
    {516, "The directory name holds a character that is not allowed in a directory name."},
    {517, "The project name holds a character that this tool does not allow in project names."},
    {518, "The path cannot be made absolute or is longer than 150 characters."},
    {1039, "A directory of the path could not be created."},
};

// Indexed by CFileException cause.
constexpr const char* kCauseMessages[] = {
    "No error occurred.",                                       // none
    "An unspecified error occurred.",                           // genericException
    "The file could not be found.",                             // fileNotFound
    "All or part of the path is invalid.",                      // badPath
    "Too many files are open.",                                 // tooManyOpenFiles
    "Access to the file was denied.",                           // accessDenied
    "The file handle is invalid.",                              // invalidFile
    "The current working directory cannot be removed.",        // removeCurrentDir
    "There are no more directory entries.",                     // directoryFull
    "The file position could not be set.",                      // badSeek
    "A hardware error occurred.",                               // hardIO
    "The file is in use by another open.",                      // sharingViolation
    "A region of the file is locked.",                          // lockViolation
    "The disk is full.",                                        // diskFull
    "The end of the file was reached.",                         // endOfFile
};

}  // namespace

const char* ErrorCodeMessage(ULONG code) {
  for (const CodeMessage& entry : kCodeMessages) {
    if (entry.code == code) return entry.text;
  }
  return "An unknown error occurred.";
}

const char* FileCauseMessage(int cause) {
  constexpr int count = static_cast<int>(sizeof(kCauseMessages) / sizeof(kCauseMessages[0]));
  return cause >= 0 && cause < count ? kCauseMessages[cause] : kCauseMessages[1];
}

const char* MemoryErrorMessage() { return "There is not enough memory to complete the operation."; }

}  // namespace dtesk::host
