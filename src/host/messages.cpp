/*
 * Turns numeric failure codes into fixed English sentences by way of three tables. General codes
 * and operating-system errors are found by a linear search on the value, while file causes index
 * their table directly. An unlisted general code or cause gets a generic sentence, but an unlisted
 * operating-system error gives null, so its caller needs a fallback. The results are string
 * literals: they last for the whole run and must not be freed.
 */
#include "dtesk/messages.h"

#include "dtesk/error_codes.h"

namespace dtesk::host {
namespace {

// One row of the general table. Rows are matched by value, so their order is free and the codes
// may have gaps.
struct CodeMessage {
  ULONG code;
  const char* text;
};

// Every code the library records.
constexpr CodeMessage kCodeMessages[] = {
    {errors::kNotSupported, "The operation is not supported for this kind of project."},
    {errors::kInvalidKind, "The file kind is not supported by this project format."},
    {errors::kParentNotAProject, "A sub-project can only be created inside a project directory."},
    {errors::kRequiredFileMissing, "A file that a project copy requires is missing in the source."},
    {errors::kDepthUsedUp, "The directory tree is nested deeper than the operation allows."},
    {errors::kMalformedFile, "The file ends early or is not in the expected form."},
    {errors::kNameTooLong,
     "The directory name is too long (at most 12 characters, or 8 with an extension of at most "
     "3)."},
    {errors::kNameCharacterRejected,
     "The directory name holds a character that is not allowed in a directory name."},
    {errors::kProjectNameCharacterRejected,
     "The project name holds a character that this tool does not allow in project names."},
    {errors::kUnusablePath, "The path cannot be made absolute or is longer than 150 characters."},
    {errors::kDirectoryNotCreated, "A directory of the path could not be created."},
};

// One row of the operating-system table. The numbers are sparse, running from 1 to 1921, which is
// why this table is searched and not indexed. The type is LONG, like the parameter of
// OsErrorMessage, so both sides of the comparison have the same sign.
struct OsErrorText {
  LONG osError;
  const char* text;
};

// Every Windows error code the platform layer produces.
constexpr OsErrorText kOsErrorMessages[] = {
    {1, "The operation cannot be carried out on this file or device."},
    {2, "The file could not be found."},
    {3, "A directory of the path does not exist, or its drive is not mapped to a directory."},
    {4, "Too many files are open."},
    {5,
     "Access was denied: the entry is read-only, is a directory or a special file, or its "
     "permissions forbid it."},
    {6, "The file handle is not valid (the file is not open)."},
    {8, "There is not enough memory to complete the operation."},
    {14, "The system ran out of memory while carrying out the operation."},
    {15, "The drive is not mapped to a directory."},
    {16, "The current directory cannot be removed."},
    {17, "The file cannot be moved to another drive or file system."},
    {18, "There are no more files matching the search."},
    {19, "The file system is read-only."},
    {25, "The position in the file could not be found."},
    {29, "The device could not be written to."},
    {30, "The device could not be read from."},
    {31, "The device is not working."},
    {32, "The file is in use by another open that does not share it."},
    {33, "A region of the file is locked by another open."},
    {38, "The end of the file was reached."},
    {39, "The disk became full while the file was written."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {65, "Network access is denied."},
    {67, "The network name cannot be found."},
    {80, "The file already exists."},
    {82, "The file or directory cannot be created."},
    {87, "A value passed to the file system is not valid."},
    {112, "There is not enough space on the disk."},
    {122, "The buffer is too small for the data."},
    {123, "The file name, directory name or path is not valid."},
    {131, "The file position would lie before the start of the file."},
    {145, "The directory is not empty."},
    {158, "The region of the file is not locked."},
    {161, "The path is not valid."},
    {170, "The file or directory is busy."},
    {183, "A file or directory of that name already exists."},
    {206, "The file name or path is too long."},
    {223, "The file is too large for the operation."},
    {267, "The name is not that of a directory."},
    {1117, "An input or output error occurred on the device."},
    {1921, "The name cannot be resolved: a link loops or leads too deep."},
};

// Indexed by CFileException cause.
constexpr const char* kCauseMessages[] = {
    "No error occurred.",                                // none
    "An unspecified error occurred.",                    // genericException
    "The file could not be found.",                      // fileNotFound
    "All or part of the path is invalid.",               // badPath
    "Too many files are open.",                          // tooManyOpenFiles
    "Access to the file was denied.",                    // accessDenied
    "The file handle is invalid.",                       // invalidFile
    "The current working directory cannot be removed.",  // removeCurrentDir
    "There are no more directory entries.",              // directoryFull
    "The file position could not be set.",               // badSeek
    "A hardware error occurred.",                        // hardIO
    "The file is in use by another open.",               // sharingViolation
    "A region of the file is locked.",                   // lockViolation
    "The disk is full.",                                 // diskFull
    "The end of the file was reached.",                  // endOfFile
};

}  // namespace

// Stops at the first row with a matching code, so a second row for the same code would never be
// reached.
const char* ErrorCodeMessage(ULONG code) {
  for (const CodeMessage& entry : kCodeMessages) {
    if (entry.code == code) return entry.text;
  }
  // Reached only when no row matched; callers can print the result without a null check.
  return "An unknown error occurred.";
}

const char* FileCauseMessage(int cause) {
  // Derived from the array, so adding a row widens the accepted range by itself. With 15 rows the
  // valid causes are 0 to 14. The cast to int keeps the comparison below signed, so a negative
  // cause is not turned into a huge unsigned number.
  constexpr int count = static_cast<int>(sizeof(kCauseMessages) / sizeof(kCauseMessages[0]));
  // Both bounds are tested before the array is read. Cause 13 gives "The disk is full.", while -1
  // and 15 both fall back to row 1, the unspecified error.
  return cause >= 0 && cause < count ? kCauseMessages[cause] : kCauseMessages[1];
}

// Looks the number up by value: 32 gives the sentence about a file in use, and 7, which has no
// row, gives null.
const char* OsErrorMessage(LONG osError) {
  for (const OsErrorText& entry : kOsErrorMessages) {
    if (entry.osError == osError) return entry.text;
  }
  // Null lets the caller tell an unlisted error from a listed one and choose another text, such as
  // the one for the file cause.
  return nullptr;
}

// Repeats the wording of operating-system error 8. It returns a literal and allocates nothing, so
// it still works when memory has run out.
const char* MemoryErrorMessage() { return "There is not enough memory to complete the operation."; }

}  // namespace dtesk::host
