// Opening every file of a large directory by its upper-cased name (what the listings hand back)
// against opening the same files by their exact POSIX names, and creating N files in one directory.
// Both must grow linearly with the directory; the case-insensitive open should cost at most twice
// the exact one.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dtesk/drive_map.h"
#include "dtesk/file.h"

namespace {

std::string TemporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dtesk-bench-XXXXXX";
  if (!mkdtemp(pattern.data())) std::abort();
  return pattern;
}

std::string LowerName(long i) {
  char name[32];
  std::snprintf(name, sizeof name, "file%06ld.dat", i);
  return name;
}

std::string UpperName(long i) {
  char name[32];
  std::snprintf(name, sizeof name, "FILE%06ld.DAT", i);
  return name;
}

// One directory of `count` lower-cased empty files per size, made once and removed at exit.
class Directories {
 public:
  ~Directories() {
    for (const auto& [count, path] : m_paths) std::filesystem::remove_all(path);
  }
  const std::string& Of(long count) {
    auto it = m_paths.find(count);
    if (it != m_paths.end()) return it->second;
    const std::string path = TemporaryDirectory();
    for (long i = 0; i < count; ++i) {
      const int fd =
          ::open((path + "/" + LowerName(i)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) std::abort();
      ::close(fd);
    }
    return m_paths.emplace(count, path).first->second;
  }

 private:
  std::map<long, std::string> m_paths;
};

Directories g_directories;

// range(1): the open flags; 0 is the handlers' read mode (modeRead, shareCompat: nothing shared),
// 0x40 the shared read mode (shareDenyNone), which also publishes and checks byte locks.
void BM_OpenByUpperCasedName(benchmark::State& state) {
  const long count = state.range(0);
  const auto flags = static_cast<UINT>(state.range(1));
  dtesk::platform::MapDrive('B', g_directories.Of(count));
  std::vector<std::string> paths;
  for (long i = 0; i < count; ++i) paths.push_back("B:\\" + UpperName(i));
  for (auto _ : state) {
    for (const std::string& path : paths) {
      CFile file;
      if (!file.Open(path.c_str(), flags)) std::abort();
      file.Close();
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_OpenByExactPosixName(benchmark::State& state) {
  const long count = state.range(0);
  const std::string& directory = g_directories.Of(count);
  std::vector<std::string> paths;
  for (long i = 0; i < count; ++i) paths.push_back(directory + "/" + LowerName(i));
  for (auto _ : state) {
    for (const std::string& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      ::close(fd);
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}

// Both opens over the same directory, alternating within every iteration so that a change of
// machine load strikes both alike; reports each one's time per file and their ratio. A third loop
// opens through CFile by the names' own (lower-case) spelling: the difference to the first is what
// resolution without regard to case costs, the rest is what a Windows open costs (sharing locks,
// the check that the directory cache's answers still stand).
void BM_UpperCasedAgainstExact(benchmark::State& state) {
  const long count = state.range(0);
  const auto flags = static_cast<UINT>(state.range(1));
  const std::string& directory = g_directories.Of(count);
  dtesk::platform::MapDrive('B', directory);
  std::vector<std::string> windows, spelled, posix;
  for (long i = 0; i < count; ++i) {
    windows.push_back("B:\\" + UpperName(i));
    spelled.push_back("B:\\" + LowerName(i));
    posix.push_back(directory + "/" + LowerName(i));
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration ours{}, exact{}, sameCase{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const std::string& path : windows) {
      CFile file;
      if (!file.Open(path.c_str(), flags)) std::abort();
      file.Close();
    }
    const auto middle = Clock::now();
    for (const std::string& path : posix) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) std::abort();
      ::close(fd);
    }
    const auto third = Clock::now();
    for (const std::string& path : spelled) {
      CFile file;
      if (!file.Open(path.c_str(), flags)) std::abort();
      file.Close();
    }
    ours += middle - start;
    exact += third - middle;
    sameCase += Clock::now() - third;
  }
  const double opens = static_cast<double>(state.iterations() * count);
  state.counters["ours_ns"] = std::chrono::duration<double, std::nano>(ours).count() / opens;
  state.counters["exact_ns"] = std::chrono::duration<double, std::nano>(exact).count() / opens;
  state.counters["same_case_ns"] =
      std::chrono::duration<double, std::nano>(sameCase).count() / opens;
  state.counters["ratio"] =
      std::chrono::duration<double>(ours) / std::chrono::duration<double>(exact);
}

void BM_CreateInOneDirectory(benchmark::State& state) {
  const long count = state.range(0);
  for (auto _ : state) {
    state.PauseTiming();
    const std::string directory = TemporaryDirectory();
    dtesk::platform::MapDrive('B', directory);
    state.ResumeTiming();
    for (long i = 0; i < count; ++i) {
      CFile file;
      if (!file.Open(("B:\\" + UpperName(i)).c_str(), CFile::modeCreate | CFile::modeWrite))
        std::abort();
    }
    state.PauseTiming();
    std::filesystem::remove_all(directory);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetComplexityN(count);
}

}  // namespace

BENCHMARK(BM_OpenByUpperCasedName)
    ->ArgsProduct({{1000, 10000, 50000}, {CFile::modeRead, CFile::modeRead | CFile::shareDenyNone}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenByExactPosixName)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_UpperCasedAgainstExact)
    ->ArgsProduct({{1000, 10000, 50000}, {CFile::modeRead, CFile::modeRead | CFile::shareDenyNone}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateInOneDirectory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
