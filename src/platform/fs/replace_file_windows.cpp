#include "platform/fs/replace_file.h"

#include <string>

#include "dtesk/file.h"
#include "dtesk/last_error.h"
#include "platform/fs/errors.h"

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
  std::string path;  // as passed
  CFile file;
  DWORD failure = 0;  // the first failure of a Write
};

FileReplacement::FileReplacement() = default;

FileReplacement::~FileReplacement() { Abandon(); }

BOOL FileReplacement::Begin(LPCTSTR path, CFileException* error) {
  Abandon();
  auto state = std::make_unique<State>();
  state->path = path ? path : "";
  CFileException failure;
  if (!state->file.Open(path, kWriteExclusive, &failure)) {
    detail::FillException(error, static_cast<DWORD>(failure.m_lOsError), path);
    return FALSE;
  }
  state_ = std::move(state);
  return TRUE;
}

void FileReplacement::Write(const void* data, UINT count) {
  if (!state_) CFileException::ThrowOsError(static_cast<LONG>(ERROR_INVALID_HANDLE));
  if (state_->failure)
    CFileException::ThrowOsError(static_cast<LONG>(state_->failure), state_->path.c_str());
  try {
    state_->file.Write(data, count);
  } catch (CFileException* thrown) {
    state_->failure = Caught(thrown);
    SetLastError(state_->failure);
    CFileException::ThrowOsError(static_cast<LONG>(state_->failure), state_->path.c_str());
  }
}

BOOL FileReplacement::Commit(CFileException* error) {
  if (!state_) {
    detail::FillException(error, ERROR_INVALID_HANDLE, "");
    return FALSE;
  }
  const std::unique_ptr<State> state = std::move(state_);
  DWORD result = state->failure;
  if (result) {
    state->file.Abort();
  } else {
    try {
      state->file.Close();
    } catch (CFileException* thrown) {
      result = Caught(thrown);
    }
  }
  if (result) {
    detail::FillException(error, result, state->path.c_str());
    return FALSE;
  }
  return TRUE;
}

void FileReplacement::Abandon() {
  if (state_) state_->file.Abort();
  state_.reset();
}

}  // namespace dtesk::platform
