#include "platform/fs/replace_file.h"

#include "dtesk/file.h"
#include "dtesk/last_error.h"

// On Windows a replacement is CFile's own all-or-nothing write: a truncating create that shares
// nothing holds the old file, writes a private file beside it and puts that in place whole at
// Close (see file_windows.cpp).

namespace dtesk::platform {
namespace {

constexpr UINT kWriteExclusive = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;

// The Windows error a thrown CFileException carries (the exception deleted).
DWORD Caught(CFileException* thrown) {
  const auto code = static_cast<DWORD>(thrown->m_lOsError);
  thrown->Delete();
  return code;
}

}  // namespace

struct FileReplacement::State {
  CFile file;
};

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() { Abandon(); }

DWORD FileReplacement::Start(LPCTSTR path) {
  auto state = std::make_unique<State>();
  CFileException failure;
  if (!state->file.Open(path, kWriteExclusive, &failure)) {
    return static_cast<DWORD>(failure.m_lOsError);
  }
  state_ = std::move(state);
  return ERROR_SUCCESS;
}

DWORD FileReplacement::Append(const char* data, UINT count) {
  try {
    state_->file.Write(data, count);
  } catch (CFileException* thrown) {
    return Caught(thrown);
  }
  return ERROR_SUCCESS;
}

DWORD FileReplacement::PutInPlace() {
  try {
    state_->file.Close();
  } catch (CFileException* thrown) {
    return Caught(thrown);
  }
  return ERROR_SUCCESS;
}

void FileReplacement::Abandon() {
  if (state_) state_->file.Abort();
  state_.reset();
}

}  // namespace dtesk::platform
