#pragma once

// Runs the built dtesk as a child process and captures what it prints.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dtesk::cli::testing {

namespace fs = std::filesystem;

// How long a dtesk run may go on before it is taken as hung and killed: far beyond any run of the
// suite, so it only turns a blocked child (a regression that waits on a FIFO, say) into a failure.
constexpr std::chrono::seconds kHangBound{30};

struct RunResult {
  int status = -1;              // exit status, or -1 when the child did not exit normally
  bool hung = false;            // killed after running for kHangBound
  std::string out;              // standard output
  std::string err;              // standard error
  nlohmann::json Json() const;  // standard output parsed as one JSON object (fails the test if not)
};

// The dtesk binary of the build tree named by DTESK_TEST_BIN_DIR.
std::filesystem::path DteskPath();

// Runs dtesk with args, feeding input on standard input, in the working directory cwd (the
// caller's when empty). With stdin_file set, standard input is that file (opened for reading)
// instead of input. A child still running after kHangBound is killed (RunResult::hung).
RunResult RunDtesk(const std::vector<std::string>& args, const std::string& input = {},
                   const std::filesystem::path& cwd = {},
                   const std::filesystem::path& stdin_file = {});

// A fresh directory below the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Creates a file below the directory (with its parent directories) holding content.
  std::filesystem::path Write(const std::string& relative, const std::string& content = {}) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& file);

// A copy of the sample tree examples/ in `dir`, or an empty path when the source tree has none.
// Tests scan their own copy: a handler reads some files sharing nothing, so scans of one tree that
// run at once may record each other's opens as sharing violations.
std::filesystem::path CopyOfExamples(const TempDir& dir);

// Every entry below root with its content ("<dir>" for a directory), so a test can show that
// nothing changed.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root);

inline nlohmann::json RunResult::Json() const {
  nlohmann::json parsed = nlohmann::json::parse(out, nullptr, false);
  EXPECT_TRUE(parsed.is_object()) << "not one JSON object: " << out << err;
  return parsed;
}

inline fs::path DteskPath() {
  const char* dir = std::getenv("DTESK_TEST_BIN_DIR");
  if (dir == nullptr) throw std::runtime_error("DTESK_TEST_BIN_DIR is not set");
  return fs::path(dir) / "bin" / "dtesk";
}

inline RunResult RunDtesk(const std::vector<std::string>& args, const std::string& input,
                          const fs::path& cwd, const fs::path& stdin_file) {
  signal(SIGPIPE, SIG_IGN);  // a child that exits early must not take the test with it
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const std::string program = DteskPath().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    const int source = stdin_file.empty() ? in[0] : open(stdin_file.c_str(), O_RDONLY);
    dup2(source, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);

  RunResult result;
  std::size_t written = 0;
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  std::array<pollfd, 3> fds{pollfd{out[0], POLLIN, 0}, pollfd{err[0], POLLIN, 0},
                            pollfd{in[1], POLLOUT, 0}};
  int open_readers = 2;
  const auto deadline = std::chrono::steady_clock::now() + kHangBound;
  while (open_readers > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int ready = poll(fds.data(), fds[2].fd >= 0 ? 3 : 2,
                           result.hung ? -1 : static_cast<int>(std::max<long>(left.count(), 0)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready ==
        0) {  // the bound passed: kill the child, then read what it left until its pipes close
      kill(child, SIGKILL);
      result.hung = true;
      continue;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_readers;
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(fds[2].fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(fds[2].fd);
        fds[2].fd = -1;
      }
    }
  }
  if (fds[2].fd >= 0) close(fds[2].fd);
  int status = 0;
  waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

inline TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "dtesk-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

inline TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

inline fs::path TempDir::Write(const std::string& relative, const std::string& content) const {
  const fs::path file = path_ / relative;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  return file;
}

inline fs::path CopyOfExamples(const TempDir& dir) {
  const fs::path source =
      DteskPath().parent_path().parent_path().parent_path().parent_path() / "examples";
  if (!fs::is_directory(source)) return {};
  const fs::path copy = dir.path() / "examples";
  fs::copy(source, copy, fs::copy_options::recursive);
  return copy;
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    files[entry.path().string()] = entry.is_regular_file() ? ReadFile(entry.path()) : "<dir>";
  }
  return files;
}

}  // namespace dtesk::cli::testing
