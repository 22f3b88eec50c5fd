// Listing one kind of a large project directory, and opening every listed file, against what a
// program without the library does on the same directory in the same run.
//
//   BM_GetFileList/N      the ZAQR listing of kind 5 (*.cuv) in a directory of N entries, half of
//                         them of kind 5, half of kind 7
//   BM_ReaddirFnmatch/N   readdir, fnmatch("*.cuv") and a sort of the names kept (what `ls` does)
//   BM_OpenListed/N       Open, Read, Close through the handler for every title the listing gives
//                         (upper-cased, so every name is resolved without regard to case) of N
//                         lower-cased files
//   BM_OpenExact/N        open, read, close of the same files by their exact POSIX names
//   BM_OpenListedAgainstExact/N  the two alternating in one loop, with their ratio
//
// The trees lie in $DTESK_BENCH_DIR (default $TMPDIR or /tmp), mapped to drive B:, and are removed
// at exit. Each file holds 64 bytes.

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dtesk/zaqr_file_handler.h"
#include "platform/platform.h"

namespace {

constexpr SHORT kProgramKind = 5;  // *.cuv
constexpr SHORT kReadMode = 0;
constexpr std::size_t kFileSize = 64;

std::string BenchDirectory() {
  for (const char* name : {"DTESK_BENCH_DIR", "TMPDIR"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// One directory per tree, created on first use: "L<N>" holds N/2 "pNNNNNNN.cuv" and N/2
// "pNNNNNNN.bic", "O<N>" holds N "pNNNNNNN.cuv".
class Trees {
 public:
  Trees() {
    std::string pattern = BenchDirectory() + "/dtesk-listing-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    dtesk::platform::MapDrive('B', root_);
  }
  ~Trees() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    dtesk::platform::UnmapDrive('B');
  }
  Trees(const Trees&) = delete;
  Trees& operator=(const Trees&) = delete;

  // The POSIX directory of the tree.
  const std::string& Directory(char shape, long entries) {
    const std::string name = shape + std::to_string(entries);
    auto found = made_.find(name);
    if (found != made_.end()) return found->second;
    const std::string directory = root_ + "/" + name;
    std::filesystem::create_directory(directory);
    const std::string content(kFileSize, 'x');
    for (long i = 0; i < entries; ++i) {
      const bool program = shape == 'O' || i % 2 == 0;
      char file[32];
      std::snprintf(file, sizeof file, "p%07ld.%s", i, program ? "cuv" : "bic");
      const int fd = ::open((directory + "/" + file).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0 ||
          ::write(fd, content.data(), content.size()) != static_cast<ssize_t>(kFileSize)) {
        std::abort();
      }
      ::close(fd);
    }
    return made_.emplace(name, directory).first->second;
  }

  // The same directory as the handlers see it.
  static CString ProjectPath(char shape, long entries) {
    return CString(("B:\\" + (shape + std::to_string(entries)) + "\\").c_str());
  }

 private:
  std::string root_;
  std::map<std::string, std::string> made_;
};

Trees& TheTrees() {
  static Trees trees;
  return trees;
}

void BM_GetFileList(benchmark::State& state) {
  const long entries = state.range(0);
  TheTrees().Directory('L', entries);
  CString project = Trees::ProjectPath('L', entries);
  VEZTeskZAQRFileHandler handler;
  CStringArray warmUp;
  handler.GetFileList(&warmUp, kProgramKind, &project);
  for (auto _ : state) {
    CStringArray list;
    if (!handler.GetFileList(&list, kProgramKind, &project) || list.GetSize() != entries / 2) {
      state.SkipWithError("listing failed");
      return;
    }
    benchmark::DoNotOptimize(list.GetData());
  }
  state.SetItemsProcessed(state.iterations() * entries);
}

void BM_ReaddirFnmatch(benchmark::State& state) {
  const long entries = state.range(0);
  const std::string& directory = TheTrees().Directory('L', entries);
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    while (const struct dirent* entry = ::readdir(dir)) {
      if (::fnmatch("*.cuv", entry->d_name, 0) == 0) names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    if (names.size() != static_cast<std::size_t>(entries / 2)) {
      state.SkipWithError("listing failed");
      return;
    }
    benchmark::DoNotOptimize(names.data());
  }
  state.SetItemsProcessed(state.iterations() * entries);
}

// Open, Read, Close through the handler for every title of `list`.
bool OpenListedOnce(VEZTeskZAQRFileHandler& handler, const CStringArray& list, CString& project) {
  unsigned char buffer[kFileSize * 2];
  for (int i = 0; i < list.GetSize(); ++i) {
    CString title = list[i];
    VEZTeskCFile* file = nullptr;
    LONG length = 0;
    LONG got = 0;
    if (!handler.Open(&file, &length, kReadMode, &title, kProgramKind, &project) ||
        !handler.Read(file, buffer, sizeof buffer, &got) || got != static_cast<LONG>(kFileSize) ||
        !handler.Close(file)) {
      return false;
    }
  }
  return true;
}

// open, read, close of every path.
bool OpenExactOnce(const std::vector<std::string>& paths) {
  unsigned char buffer[kFileSize * 2];
  for (const std::string& path : paths) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool read = ::read(fd, buffer, sizeof buffer) == static_cast<ssize_t>(kFileSize);
    ::close(fd);
    if (!read) return false;
  }
  return true;
}

std::vector<std::string> ExactPaths(long entries) {
  const std::string& directory = TheTrees().Directory('O', entries);
  std::vector<std::string> paths;
  for (long i = 0; i < entries; ++i) {
    char file[32];
    std::snprintf(file, sizeof file, "/p%07ld.cuv", i);
    paths.push_back(directory + file);
  }
  return paths;
}

// The listing of the 'O' tree of `entries` files (empty when it fails).
CStringArray ListedTitles(VEZTeskZAQRFileHandler& handler, long entries, CString& project) {
  CStringArray list;
  if (!handler.GetFileList(&list, kProgramKind, &project) || list.GetSize() != entries) {
    list.RemoveAll();
  }
  return list;
}

void BM_OpenListed(benchmark::State& state) {
  const long entries = state.range(0);
  TheTrees().Directory('O', entries);
  CString project = Trees::ProjectPath('O', entries);
  VEZTeskZAQRFileHandler handler;
  const CStringArray list = ListedTitles(handler, entries, project);
  // The first pass, untimed, warms the caches for both.
  if (list.GetSize() == 0 || !OpenListedOnce(handler, list, project)) {
    state.SkipWithError("listing, open, read or close failed");
    return;
  }
  for (auto _ : state) {
    if (!OpenListedOnce(handler, list, project)) {
      state.SkipWithError("open, read or close failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * entries);
}

void BM_OpenExact(benchmark::State& state) {
  const long entries = state.range(0);
  const std::vector<std::string> paths = ExactPaths(entries);
  if (!OpenExactOnce(paths)) {
    state.SkipWithError("open or read failed");
    return;
  }
  for (auto _ : state) {
    if (!OpenExactOnce(paths)) {
      state.SkipWithError("open or read failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * entries);
}

// BM_OpenListed and BM_OpenExact alternating within every iteration, so that a change of machine
// load strikes both alike: each one's time per file and their ratio.
void BM_OpenListedAgainstExact(benchmark::State& state) {
  const long entries = state.range(0);
  const std::vector<std::string> paths = ExactPaths(entries);
  CString project = Trees::ProjectPath('O', entries);
  VEZTeskZAQRFileHandler handler;
  const CStringArray list = ListedTitles(handler, entries, project);
  if (list.GetSize() == 0 || !OpenListedOnce(handler, list, project) || !OpenExactOnce(paths)) {
    state.SkipWithError("listing, open, read or close failed");
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, exact{};
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool listed = OpenListedOnce(handler, list, project);
    const auto middle = Clock::now();
    const bool opened = OpenExactOnce(paths);
    ours += middle - start;
    exact += Clock::now() - middle;
    if (!listed || !opened) {
      state.SkipWithError("open, read or close failed");
      return;
    }
  }
  const double files = static_cast<double>(state.iterations() * entries);
  state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(ours).count() / files;
  state.counters["exact_ns"] = std::chrono::duration<double, std::nano>(exact).count() / files;
  state.counters["ratio"] =
      std::chrono::duration<double>(ours) / std::chrono::duration<double>(exact);
}

}  // namespace

BENCHMARK(BM_GetFileList)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirFnmatch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenListed)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenExact)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenListedAgainstExact)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
