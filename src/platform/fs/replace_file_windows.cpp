#include "platform/fs/replace_file.h"

#include <algorithm>
#include <string>

#include "dtesk/file.h"
#include "dtesk/last_error.h"

// On Windows a replacement is CFile's own all-or-nothing write: a truncating create that shares
// nothing holds the old file, writes a private file beside it and puts that in place whole at
// Close (see file_windows.cpp).

namespace dtesk::platform {
namespace {

constexpr UINT kWriteExclusive = CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive;

void Fill(CFileException* error, DWORD code, LPCTSTR path) {
  SetLastError(code);
  if (!error) return;
  error->m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
  error->m_lOsError = static_cast<LONG>(code);
  error->m_strFileName = path;
}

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
    Fill(error, static_cast<DWORD>(failure.m_lOsError), path);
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
    Fill(error, ERROR_INVALID_HANDLE, "");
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
    Fill(error, result, state->path.c_str());
    return FALSE;
  }
  return TRUE;
}

void FileReplacement::Abandon() {
  if (state_) state_->file.Abort();
  state_.reset();
}

BOOL ReplaceFileContent(LPCTSTR path, const void* data, std::size_t size, CFileException* error) {
  FileReplacement replacement;
  if (!replacement.Begin(path, error)) return FALSE;
  const auto* bytes = static_cast<const char*>(data);
  try {
    while (size > 0) {
      const UINT chunk = static_cast<UINT>(std::min<std::size_t>(size, 1u << 30));
      replacement.Write(bytes, chunk);
      bytes += chunk;
      size -= chunk;
    }
  } catch (CFileException* thrown) {
    Fill(error, Caught(thrown), path);
    return FALSE;
  }
  return replacement.Commit(error);
}

}  // namespace dtesk::platform
