// Unpacking and packing a 64 MiB program file through the ZAQR converters, against copying the
// same file with CFile, in one run. The files lie in $DTESK_BENCH_DIR (default $TMPDIR or /tmp),
// mapped to drive B:.
//
// Packing replaces the real file through the platform's whole-file replace, which flushes the new
// file to the disk before it renames it; CopyFlushed is the copy that does the same.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "dtesk/zaqr_file_handler.h"
#include "platform/platform.h"

namespace {

constexpr std::size_t kProgramSize = std::size_t{64} << 20;
constexpr UINT kCopyBlock = 256 * 1024;

std::string BenchDirectory() {
  for (const char* name : {"DTESK_BENCH_DIR", "TMPDIR"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// B:\PACKED.cuv (packed) and B:\PLAIN.tmp (its plain form): two header blocks, then records of
// lengths 3 to 40 up to 64 MiB of packed data.
class Files {
 public:
  Files() {
    std::string pattern = BenchDirectory() + "/dtesk-zaqr-bench-XXXXXX";
    root_ = ::mkdtemp(pattern.data());
    dtesk::platform::MapDrive('B', root_);
    std::string packed = std::string("\x06\x40\x00\x22\x01\xFF", 6) +
                         "\x04"
                         "abc";
    std::string plain = packed;
    packed.reserve(kProgramSize + 64);
    plain.reserve(kProgramSize + kProgramSize / 8);
    std::mt19937 random(1);
    while (packed.size() < kProgramSize) {
      const auto length = static_cast<char>(3 + random() % 38);
      const std::size_t start = packed.size();
      packed += length;
      for (int d = 0; d < length - 2; ++d) packed += static_cast<char>('A' + random() % 26);
      plain.append(packed, start, static_cast<std::size_t>(length - 1));
      plain += length;
    }
    packed += '\0';
    std::ofstream(root_ + "/PACKED.cuv", std::ios::binary) << packed;
    std::ofstream(root_ + "/PLAIN.tmp", std::ios::binary) << plain;
  }
  ~Files() {
    for (const char* name :
         {"PACKED.cuv", "PLAIN.tmp", "COPY.cuv", "UNPACKED.tmp", "REPACKED.cuv"}) {
      ::unlink((root_ + "/" + name).c_str());
    }
    ::rmdir(root_.c_str());
    dtesk::platform::UnmapDrive('B');
  }

 private:
  std::string root_;
};

Files& TheFiles() {
  static Files files;
  return files;
}

void Copy(benchmark::State& state, bool flush) {
  TheFiles();
  std::vector<unsigned char> buffer(kCopyBlock);
  for (auto _ : state) {
    CFile source;
    CFile target;
    if (!source.Open("B:\\PACKED.cuv", CFile::modeRead) ||
        !target.Open("B:\\COPY.cuv",
                     CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) {
      state.SkipWithError("cannot open the copy");
      return;
    }
    for (UINT got = 0; (got = source.Read(buffer.data(), kCopyBlock)) > 0;) {
      target.Write(buffer.data(), got);
    }
    if (flush) target.Flush();
    target.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramSize));
}

void BM_Copy(benchmark::State& state) { Copy(state, false); }
void BM_CopyFlushed(benchmark::State& state) { Copy(state, true); }

// UnpackPrg: B:\PACKED.cuv into a new, empty temporary copy.
void BM_Unpack(benchmark::State& state) {
  TheFiles();
  VEZTeskZAQRFileHandler handler;
  VEZTeskRawFileHandler& engine = handler;
  for (auto _ : state) {
    VEZTeskCFile copy;
    copy.Open("B:\\UNPACKED.tmp", CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive);
    copy.m_nKind = 5;
    copy.m_strRealPath = "B:\\PACKED.cuv";
    if (!engine.ConvertersRead(1, &copy)) state.SkipWithError("unpacking failed");
    copy.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramSize));
}

// PackPrg: the plain copy B:\PLAIN.tmp packed into B:\REPACKED.cuv.
void BM_Pack(benchmark::State& state) {
  TheFiles();
  VEZTeskZAQRFileHandler handler;
  VEZTeskRawFileHandler& engine = handler;
  for (auto _ : state) {
    VEZTeskCFile copy;
    copy.Open("B:\\PLAIN.tmp", CFile::modeRead | CFile::shareExclusive);
    copy.m_nKind = 5;
    copy.m_strRealPath = "B:\\REPACKED.cuv";
    if (!engine.ConvertersWrite(1, &copy)) state.SkipWithError("packing failed");
    copy.Close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kProgramSize));
}

}  // namespace

BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyFlushed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unpack)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pack)->Unit(benchmark::kMillisecond)->UseRealTime();
