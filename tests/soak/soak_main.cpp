// dtesk_soak: many processes doing random handler operations on one shared tree of projects.
//
//   dtesk_soak [--workers N] [--seconds S] [--seed X] [--root DIR] [--keep]
//
// The parent builds a small tree (a ZAQR, a ZAQE and a ZAQM project, each with a few files) in a
// fresh directory (under DIR, or TMPDIR, or /tmp), then forks and execs N workers (12 by default).
// Each worker maps drive S: to the tree, makes its own ZAQR, ZAQE and ZAQM handlers and, for S
// seconds (180 by default), runs operations chosen by a PRNG seeded with the seed and its number:
// list, open-read-close, write through a create open (0x1011), Delete, CopyFileA into its own
// directory, CopyProjectDir of the shared ZAQM project into its own directory, and ClearProjectDir
// of that copy. Every file content is self-describing (writer, sequence number, length, checksum,
// and a body that follows from them), so a torn or mixed file is recognised wherever it is seen.
//
// Each worker appends one line per operation to its own log: what it did, when (monotonic clock)
// and how it answered. When its time is up it stops itself (SIGSTOP) with its handlers and every
// lock still held; the parent then checks, with every worker alive but idle:
//   - no worker crashed, exited early or hung (a watchdog kills the workers and fails the run);
//   - every operation answered success, a sharing violation (32) or not-found (2, 3), or, for a
//     write that created a missing file, 80 at the close (another writer created it first);
//     anything else is reported;
//   - every content read or copied, and every file's final content, is one some worker (or the
//     set-up) wrote whole, by a write that got past its open and did not start after the reading
//     ended;
//   - no write reported done is lost: the final state of each file is that of an operation that
//     did not end before some done write or delete of the file began;
//   - no lock is left: an exclusive open of every shared file succeeds; no private file of a
//     write is left in the tree.
// Then it lets the workers go and prints the operations per kind and the answers per code.
// Exit status 0 when every check held, 1 otherwise, 2 for a bad command line.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dtesk/drive_map.h"
#include "dtesk/dtesk.h"
#include "dtesk/file.h"

namespace {

constexpr char kDrive = 'S';
constexpr SHORT kWriteMode = 0x1011;              // modeCreate | shareExclusive | modeWrite
constexpr SHORT kReadModes[] = {0x0000, 0x0040};  // the handlers' read modes: compat, deny none
constexpr LONG kCreatedMeanwhile = 80;  // a new file's close: the name appeared since the open
constexpr LONG kScopeTree = 1;
constexpr LONG kCopyDepth = 16;
constexpr std::size_t kMaxBody = 48 * 1024;

// ---- the shared tree ----

enum Format { zaqr, zaqe, zaqm };

struct SharedFile {
  Format format;
  const char* project;    // relative to the drive root, with a trailing separator
  const char* directory;  // of the file, relative to the project ('/' separated, may be "")
  const char* name;       // as the handler is given it
  const char* extension;
  SHORT kind;
};

const SharedFile kFiles[] = {
    {zaqr, "ZAQR\\USR\\PLANT\\", "", "MAIN", ".cuv", 5},
    {zaqr, "ZAQR\\USR\\PLANT\\", "", "AUX", ".cuv", 5},
    {zaqr, "ZAQR\\USR\\PLANT\\", "", "MAIN", ".bic", 7},
    {zaqe, "ZAQ\\USR\\MIXER\\", "", "DRIVE", ".dev", 67},
    {zaqe, "ZAQ\\USR\\MIXER\\", "", "VALVE", ".dev", 67},
    {zaqm, "PUMP\\", "Resource/Pou/Body/", "START", ".haj", 5},
    {zaqm, "PUMP\\", "Resource/Pou/Body/", "STOP", ".haj", 5},
    {zaqm, "PUMP\\", "Resource/Pou/Body/", "LOOP", ".haj", 5},
};
constexpr int kFileCount = static_cast<int>(std::size(kFiles));
constexpr const char* kCopiedProject = "PUMP\\";

std::string PosixOf(const std::string& root, const std::string& windowsRelative) {
  std::string path = root + "/";
  for (char c : windowsRelative) path += c == '\\' ? '/' : c;
  return path;
}

std::string FilePosix(const std::string& root, const SharedFile& file) {
  return PosixOf(root, file.project) + file.directory + file.name + file.extension;
}

std::string FileWindows(const SharedFile& file) {
  std::string path = std::string{kDrive, ':', '\\'} + file.project;
  for (char c : std::string(file.directory)) path += c == '/' ? '\\' : c;
  return path + file.name + file.extension;
}

std::string WorkerDirectory(int worker) { return "W" + std::to_string(worker) + "\\"; }

// ---- self-describing content ----

// "DTSOAK <writer> <seq> <length> <checksum>\n" followed by `length` body bytes that follow from
// writer and sequence number. The set-up is writer 0.
std::uint64_t Fnv(std::string_view bytes) {
  std::uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::string Body(int writer, long seq, std::size_t length) {
  std::string body(length, '\0');
  std::uint64_t state =
      (static_cast<std::uint64_t>(writer) << 40) ^ static_cast<std::uint64_t>(seq);
  for (std::size_t i = 0; i < length; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    body[i] = static_cast<char>(state >> 56);
  }
  return body;
}

std::string MakeContent(int writer, long seq, std::size_t length) {
  const std::string body = Body(writer, seq, length);
  char header[96];
  std::snprintf(header, sizeof header, "DTSOAK %d %ld %zu %016llx\n", writer, seq, length,
                static_cast<unsigned long long>(Fnv(body)));
  return header + body;
}

// "writer.seq" of a whole content; nullopt for anything else (torn, mixed, foreign).
std::optional<std::string> TagOf(const std::string& content) {
  const std::size_t end = content.find('\n');
  if (end == std::string::npos || end > 90) return std::nullopt;
  int writer = 0;
  long seq = 0;
  std::size_t length = 0;
  unsigned long long checksum = 0;
  if (std::sscanf(content.c_str(), "DTSOAK %d %ld %zu %llx\n", &writer, &seq, &length, &checksum) !=
      4) {
    return std::nullopt;
  }
  if (content.size() != end + 1 + length) return std::nullopt;
  if (content != MakeContent(writer, seq, length)) return std::nullopt;
  return std::to_string(writer) + "." + std::to_string(seq);
}

bool ReadPosixFile(const std::string& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *content = out.str();
  return true;
}

long long Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// ---- the worker ----

// One log line per operation:
//   <op> <file or -> <start ns> <end ns> <outcome> <code> <tag or ->
// op: W write, D delete, R read, L list, C CopyFileA, P CopyProjectDir, X ClearProjectDir;
// outcome: 1 done, 0 not done (nothing changed), 2 possibly done (the write got past its open).
// Contents seen by reads and copies come as "T <file or -> <start> <end> <tag>"; anything wrong
// that the worker sees itself as "BAD <what>".
class Worker {
 public:
  Worker(int id, std::uint32_t seed, const std::string& root, int logFd)
      : m_id(id),
        m_random(seed * 7919u + static_cast<std::uint32_t>(id)),
        m_root(root),
        m_log(logFd) {
    VEZTeskZAQRFileHandler* r = nullptr;
    VEZTeskZAQEFileHandler* e = nullptr;
    VEZTeskZAQMFileHandler* m = nullptr;
    GetDTeskZAQRFileHandlerObject(&r);
    GetDTeskZAQEFileHandlerObject(&e);
    GetDTeskZAQMFileHandlerObject(&m);
    m_handlers[zaqr].reset(r);
    m_handlers[zaqe].reset(e);
    m_handlers[zaqm].reset(m);
  }

  void Run(long long until) {
    while (Now() < until) {
      const int choice = static_cast<int>(m_random() % 100);
      const int file = static_cast<int>(m_random() % kFileCount);
      if (choice < 35) {
        Write(file);
      } else if (choice < 65) {
        Read(file);
      } else if (choice < 75) {
        List(file);
      } else if (choice < 82) {
        Delete(file);
      } else if (choice < 92) {
        CopyFile(file);
      } else if (choice < 97) {
        CopyProject();
      } else {
        ClearCopy();
      }
    }
  }

 private:
  VEZTeskRawFileHandler_Abstruct& HandlerOf(int file) { return *m_handlers[kFiles[file].format]; }

  LONG LastError(VEZTeskRawFileHandler_Abstruct& handler) { return handler.LastFailure().osError; }

  void Log(const std::string& line) {
    const std::string text = line + "\n";
    if (::write(m_log, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  }
  void LogOp(char op, int file, long long start, int outcome, LONG code,
             const std::string& tag = "-") {
    Log(std::string(1, op) + " " + (file < 0 ? "-" : std::to_string(file)) + " " +
        std::to_string(start) + " " + std::to_string(Now()) + " " + std::to_string(outcome) + " " +
        std::to_string(code) + " " + tag);
  }
  void LogSeen(int file, long long start, const std::string& content, const std::string& where) {
    const std::optional<std::string> tag = TagOf(content);
    if (!tag) {
      Log("BAD " + where + " holds " + std::to_string(content.size()) +
          " bytes that no writer wrote whole");
      return;
    }
    Log("T " + (file < 0 ? std::string("-") : std::to_string(file)) + " " + std::to_string(start) +
        " " + std::to_string(Now()) + " " + *tag);
  }

  // Closes through the handler; a CFileException that escapes counts as a failed close.
  bool Close(VEZTeskRawFileHandler_Abstruct& handler, VEZTeskCFile* open, LONG* code) {
    try {
      if (handler.Close(open)) return true;
      *code = LastError(handler);
    } catch (CFileException* e) {
      *code = e->m_lOsError;
      e->Delete();
    }
    return false;
  }

  void Write(int file) {
    const SharedFile& shared = kFiles[file];
    auto& handler = HandlerOf(file);
    const long seq = ++m_seq;
    const std::size_t length = m_random() % kMaxBody;
    std::string content = MakeContent(m_id, seq, length);
    const std::string tag = std::to_string(m_id) + "." + std::to_string(seq);
    CString name = shared.name;
    CString project = (std::string{kDrive, ':', '\\'} + shared.project).c_str();
    VEZTeskCFile* open = nullptr;
    LONG openedLength = -1;
    const long long start = Now();
    if (!handler.Open(&open, &openedLength, kWriteMode, &name, shared.kind, &project)) {
      LogOp('W', file, start, 0, LastError(handler), tag);
      return;
    }
    // Several writes with yields between them, so that others come in while the content grows.
    bool written = true;
    for (std::size_t at = 0; at < content.size() && written;) {
      const std::size_t chunk = std::min<std::size_t>(content.size() - at, 1 + m_random() % 9000);
      written = handler.Write(open, reinterpret_cast<unsigned char*>(content.data() + at),
                              static_cast<LONG>(chunk)) != 0;
      at += chunk;
      if (m_random() % 4 == 0) std::this_thread::yield();
    }
    LONG code = written ? 0 : LastError(handler);
    const bool closed = Close(handler, open, &code);
    // A file that was missing at the open is created at the close, which fails with 80 when
    // another writer created it meanwhile: nothing of this write is put in place then.
    const int outcome = written && closed ? 1 : code == kCreatedMeanwhile ? 0 : 2;
    LogOp('W', file, start, outcome, code, tag);
  }

  void Read(int file) {
    const SharedFile& shared = kFiles[file];
    auto& handler = HandlerOf(file);
    CString name = shared.name;
    CString project = (std::string{kDrive, ':', '\\'} + shared.project).c_str();
    VEZTeskCFile* open = nullptr;
    LONG length = 0;
    const SHORT mode = kReadModes[m_random() % std::size(kReadModes)];
    const long long start = Now();
    if (!handler.Open(&open, &length, mode, &name, shared.kind, &project)) {
      LogOp('R', file, start, 0, LastError(handler));
      return;
    }
    std::string content;
    unsigned char buffer[4096];
    LONG got = 1;
    bool ok = true;
    while (ok && got > 0) {
      ok = handler.Read(open, buffer, sizeof buffer, &got) != 0;
      if (ok) content.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(got));
    }
    LONG code = ok ? 0 : LastError(handler);
    const bool closed = Close(handler, open, &code);
    if (ok && closed) {
      if (static_cast<std::size_t>(length) != content.size()) {
        Log("BAD read of " + FileWindows(shared) + ": open gave length " + std::to_string(length) +
            ", reading gave " + std::to_string(content.size()));
      }
      LogSeen(file, start, content, "a read of " + FileWindows(shared));
    }
    LogOp('R', file, start, ok && closed ? 1 : 0, code);
  }

  void List(int file) {
    const SharedFile& shared = kFiles[file];
    auto& handler = HandlerOf(file);
    CStringArray list;
    CString project = (std::string{kDrive, ':', '\\'} + shared.project).c_str();
    const long long start = Now();
    const bool ok = handler.GetFileList(&list, shared.kind, &project) != 0;
    if (ok) {
      for (int i = 0; i < list.GetSize(); ++i) {
        const std::string listed = static_cast<const char*>(list[i]);
        bool known = false;
        for (const SharedFile& other : kFiles) {
          known = known || (other.format == shared.format && other.kind == shared.kind &&
                            strcasecmp(listed.c_str(), other.name) == 0);
        }
        if (!known) Log("BAD listing of " + std::string(shared.project) + " names " + listed);
      }
    }
    LogOp('L', file, start, ok ? 1 : 0, ok ? 0 : LastError(handler));
  }

  void Delete(int file) {
    const SharedFile& shared = kFiles[file];
    auto& handler = HandlerOf(file);
    CString name = shared.name;
    CString project = (std::string{kDrive, ':', '\\'} + shared.project).c_str();
    const long long start = Now();
    const bool ok = handler.Delete(&name, shared.kind, &project) != 0;
    const LONG code = ok ? 0 : LastError(handler);
    // Refused while open (32) or already gone (2): nothing changed. Any other failure may have
    // come after the removal.
    LogOp('D', file, start, ok ? 1 : (code == 32 || code == 2 || code == 3) ? 0 : 2, code);
  }

  void CopyFile(int file) {
    const SharedFile& shared = kFiles[file];
    auto& handler = HandlerOf(file);
    CString source = FileWindows(shared).c_str();
    CString target = (std::string{kDrive, ':', '\\'} + WorkerDirectory(m_id)).c_str();
    const long long start = Now();
    const bool ok = handler.CopyFileA(&source, &target) != 0;
    if (ok) {
      std::string content;
      const std::string copy =
          PosixOf(m_root, WorkerDirectory(m_id)) + shared.name + shared.extension;
      if (!ReadPosixFile(copy, &content)) {
        Log("BAD CopyFileA answered TRUE but " + copy + " cannot be read");
      } else {
        LogSeen(file, start, content, "the copy " + copy);
      }
    }
    LogOp('C', file, start, ok ? 1 : 0, ok ? 0 : LastError(handler));
  }

  void CopyProject() {
    auto& handler = *m_handlers[zaqm];
    CString source = (std::string{kDrive, ':', '\\'} + kCopiedProject).c_str();
    CString target = (std::string{kDrive, ':', '\\'} + WorkerDirectory(m_id) + "COPY").c_str();
    const long long start = Now();
    const bool ok = handler.CopyProjectDir(&source, &target, kScopeTree, kCopyDepth, nullptr) != 0;
    if (ok) {
      // What was copied: each file whole (a file deleted meanwhile may be missing).
      for (int file = 0; file < kFileCount; ++file) {
        if (std::string(kFiles[file].project) != kCopiedProject) continue;
        const std::string copy = PosixOf(m_root, WorkerDirectory(m_id) + "COPY\\") +
                                 kFiles[file].directory + kFiles[file].name +
                                 kFiles[file].extension;
        std::string content;
        if (ReadPosixFile(copy, &content)) LogSeen(file, start, content, "the copy " + copy);
      }
    }
    LogOp('P', -1, start, ok ? 1 : 0, ok ? 0 : LastError(handler));
  }

  void ClearCopy() {
    auto& handler = *m_handlers[zaqm];
    CString target = (std::string{kDrive, ':', '\\'} + WorkerDirectory(m_id) + "COPY").c_str();
    const long long start = Now();
    const bool ok = handler.ClearProjectDir(&target, kScopeTree, kCopyDepth, nullptr) != 0;
    LogOp('X', -1, start, ok ? 1 : 0, ok ? 0 : LastError(handler));
  }

  int m_id;
  std::mt19937 m_random;
  std::string m_root;
  int m_log;
  long m_seq = 0;
  std::unique_ptr<VEZTeskRawFileHandler_Abstruct> m_handlers[3];
};

int RunWorker(int id, std::uint32_t seed, const std::string& root, const std::string& logPath,
              long long until) {
  const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log < 0 || !dtesk::platform::MapDrive(kDrive, root)) return 100;
  {
    Worker worker(id, seed, root, log);
    worker.Run(until);
    // Idle with every handler and lock as the run left them, while the parent checks.
    ::raise(SIGSTOP);
  }
  ::close(log);
  return 0;
}

// ---- the parent ----

struct Op {
  char op = 0;
  int file = -1;
  long long start = 0;
  long long end = 0;
  int outcome = 0;
  long code = 0;
  std::string tag;
};

struct Options {
  int workers = 12;
  int seconds = 180;
  std::uint32_t seed = 20261225;
  std::string base;
  bool keep = false;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--workers" && hasValue) {
      options->workers = std::atoi(argv[++i]);
    } else if (arg == "--seconds" && hasValue) {
      options->seconds = std::atoi(argv[++i]);
    } else if (arg == "--seed" && hasValue) {
      options->seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 0));
    } else if (arg == "--root" && hasValue) {
      options->base = argv[++i];
    } else if (arg == "--keep") {
      options->keep = true;
    } else {
      return false;
    }
  }
  return options->workers >= 1 && options->seconds >= 1;
}

void BuildTree(const std::string& root, int workers) {
  namespace fs = std::filesystem;
  for (int file = 0; file < kFileCount; ++file) {
    const std::string path = FilePosix(root, kFiles[file]);
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << MakeContent(0, file, 100 + 37 * file);
  }
  for (int worker = 1; worker <= workers; ++worker) {
    // CopyProjectDir copies into a directory that exists.
    fs::create_directories(PosixOf(root, WorkerDirectory(worker) + "COPY"));
  }
}

std::vector<Op> ReadLog(const std::string& path, std::vector<std::string>* faults,
                        std::vector<Op>* seen) {
  std::vector<Op> ops;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("BAD ")) {
      faults->push_back(line.substr(4));
      continue;
    }
    std::istringstream fields(line);
    Op op;
    std::string file;
    fields >> op.op >> file;
    op.file = file == "-" ? -1 : std::stoi(file);
    if (op.op == 'T') {
      fields >> op.start >> op.end >> op.tag;
      seen->push_back(op);
      continue;
    }
    fields >> op.start >> op.end >> op.outcome >> op.code >> op.tag;
    ops.push_back(op);
  }
  return ops;
}

// Whether `candidate` may be the last operation on its file: it did not end before any operation
// that was reported done began.
bool MayBeLast(const Op& candidate, const std::vector<const Op*>& done) {
  return std::none_of(done.begin(), done.end(),
                      [&](const Op* op) { return op != &candidate && candidate.end < op->start; });
}

void CheckFiles(const std::string& root, const std::vector<Op>& ops, const std::vector<Op>& seen,
                std::vector<std::string>* faults) {
  // Writes that got past their open, by tag; the set-up's contents end at time 0.
  std::map<std::string, const Op*> written;
  std::vector<Op> setUp(kFileCount);
  for (int file = 0; file < kFileCount; ++file) {
    setUp[file] = Op{'W', file, 0, 0, 1, 0, "0." + std::to_string(file)};
    written[setUp[file].tag] = &setUp[file];
  }
  for (const Op& op : ops) {
    if (op.op == 'W' && op.outcome != 0) written[op.tag] = &op;
  }
  for (const Op& view : seen) {
    const auto writer = written.find(view.tag);
    if (writer == written.end()) {
      faults->push_back("content " + view.tag + " was seen but its write never got past its open");
    } else if (view.file >= 0 && writer->second->file != view.file) {
      faults->push_back("content " + view.tag + " was seen in another file than it was written to");
    } else if (writer->second->start > view.end) {
      faults->push_back("content " + view.tag + " was seen before its write began");
    }
  }
  for (int file = 0; file < kFileCount; ++file) {
    std::vector<const Op*> done;
    for (const Op& op : ops) {
      if (op.file == file && (op.op == 'W' || op.op == 'D') && op.outcome == 1) done.push_back(&op);
    }
    const std::string name = FileWindows(kFiles[file]);
    std::string content;
    if (!ReadPosixFile(FilePosix(root, kFiles[file]), &content)) {
      const bool deleted = std::any_of(ops.begin(), ops.end(), [&](const Op& op) {
        return op.file == file && op.op == 'D' && op.outcome != 0 && MayBeLast(op, done);
      });
      if (!deleted) faults->push_back(name + " is missing, but no delete can have been last");
      continue;
    }
    const std::optional<std::string> tag = TagOf(content);
    if (!tag) {
      faults->push_back(name + " holds " + std::to_string(content.size()) +
                        " bytes that no writer wrote whole");
      continue;
    }
    const auto writer = written.find(*tag);
    if (writer == written.end() || writer->second->file != file) {
      faults->push_back(name + " holds " + *tag + ", which no write to it put there");
    } else if (!MayBeLast(*writer->second, done)) {
      faults->push_back(name + " holds " + *tag +
                        ", but a later write or delete was reported done");
    }
  }
}

void CheckLocksAndLeftovers(const std::string& root, std::vector<std::string>* faults) {
  for (const SharedFile& shared : kFiles) {
    if (!std::filesystem::exists(FilePosix(root, shared))) continue;
    CFile file;
    CFileException error;
    if (!file.Open(FileWindows(shared).c_str(), CFile::modeRead | CFile::shareExclusive, &error)) {
      faults->push_back("an exclusive open of " + FileWindows(shared) + " failed with " +
                        std::to_string(error.m_lOsError) + " after every worker stopped");
      continue;
    }
    file.Close();
  }
  std::error_code ignored;
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->path().filename().string().starts_with(".~dtesk-")) {
      faults->push_back("a write's private file is left: " + it->path().string());
    }
  }
}

void PrintFigures(const std::vector<Op>& ops, const Options& options, long long elapsed) {
  const std::map<char, const char*> names = {
      {'W', "write (0x1011)"}, {'R', "open-read-close"}, {'L', "GetFileList"},    {'D', "Delete"},
      {'C', "CopyFileA"},      {'P', "CopyProjectDir"},  {'X', "ClearProjectDir"}};
  std::map<char, std::map<long, long>> answers;
  std::map<char, long> possibly;
  for (const Op& op : ops) {
    ++answers[op.op][op.code];
    if (op.outcome == 2) ++possibly[op.op];
  }
  std::printf("soak: %d workers, seed %u, %.1f s, %zu operations (%.0f/s)\n", options.workers,
              options.seed, static_cast<double>(elapsed) / 1e9, ops.size(),
              static_cast<double>(ops.size()) * 1e9 / static_cast<double>(elapsed));
  for (const auto& [op, codes] : answers) {
    long total = 0;
    std::string detail;
    for (const auto& [code, count] : codes) {
      total += count;
      detail += " " + std::to_string(code) + ":" + std::to_string(count);
    }
    std::printf("  %-16s %8ld   answers (code:count)%s", names.at(op), total, detail.c_str());
    if (possibly[op] > 0) std::printf("   possibly done %ld", possibly[op]);
    std::printf("\n");
  }
}

int RunParent(const char* self, const Options& options) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      (options.base.empty() ? std::string(tmp && *tmp ? tmp : "/tmp") : options.base) +
      "/dtesk-soak-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string root = pattern;
  const std::string tree = root + "/tree";
  BuildTree(tree, options.workers);
  if (!dtesk::platform::MapDrive(kDrive, tree)) return 1;

  const long long start = Now();
  const long long until = start + static_cast<long long>(options.seconds) * 1000000000LL;
  std::vector<pid_t> pids;
  for (int id = 1; id <= options.workers; ++id) {
    const pid_t pid = fork();
    if (pid < 0) {
      std::perror("fork");
      for (pid_t started : pids) ::kill(started, SIGKILL);
      return 1;
    }
    if (pid == 0) {
      // A fresh image: nothing of the parent's library state is shared.
      const std::string idText = std::to_string(id);
      const std::string seedText = std::to_string(options.seed);
      const std::string log = root + "/log." + idText;
      const std::string untilText = std::to_string(until);
      ::execl("/proc/self/exe", self, "--worker", idText.c_str(), seedText.c_str(), tree.c_str(),
              log.c_str(), untilText.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    pids.push_back(pid);
  }

  // Watchdog: every worker must stop itself within a minute of the end of the run.
  std::vector<std::string> faults;
  const long long deadline = until + 60LL * 1000000000LL;
  std::set<pid_t> running(pids.begin(), pids.end());
  while (!running.empty()) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WUNTRACED | WNOHANG);
    if (pid == 0) {
      if (Now() > deadline) {
        for (pid_t hung : running) {
          faults.push_back("worker pid " + std::to_string(hung) + " hung; killed");
          ::kill(hung, SIGKILL);
        }
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    if (pid < 0) break;
    if (WIFSTOPPED(status)) {
      running.erase(pid);
    } else {
      running.erase(pid);
      const int worker =
          static_cast<int>(std::find(pids.begin(), pids.end(), pid) - pids.begin()) + 1;
      faults.push_back("worker " + std::to_string(worker) + " ended early: " +
                       (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                            : "status " + std::to_string(WEXITSTATUS(status))));
      pids[static_cast<std::size_t>(worker - 1)] = 0;
    }
  }
  const long long elapsed = Now() - start;

  std::vector<Op> ops;
  std::vector<Op> seen;
  for (int id = 1; id <= options.workers; ++id) {
    std::vector<Op> own = ReadLog(root + "/log." + std::to_string(id), &faults, &seen);
    ops.insert(ops.end(), own.begin(), own.end());
  }
  for (const Op& op : ops) {
    const bool acceptable = op.code == 0 || op.code == 32 || op.code == 2 || op.code == 3 ||
                            (op.op == 'W' && op.code == kCreatedMeanwhile);
    if (!acceptable) {
      faults.push_back(std::string("an operation ") + op.op + " answered " +
                       std::to_string(op.code));
    }
  }
  CheckFiles(tree, ops, seen, &faults);
  CheckLocksAndLeftovers(tree, &faults);

  // Let the stopped workers go and collect them.
  for (pid_t pid : pids) {
    if (pid == 0) continue;
    ::kill(pid, SIGCONT);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      faults.push_back("worker pid " + std::to_string(pid) + " did not end cleanly");
    }
  }

  PrintFigures(ops, options, elapsed);
  if (faults.size() > 50) faults.resize(50);
  for (const std::string& fault : faults) std::printf("FAULT: %s\n", fault.c_str());
  if (!options.keep) {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  } else {
    std::printf("tree and logs kept in %s\n", root.c_str());
  }
  std::printf("soak: %s\n", faults.empty() ? "every check held" : "FAILED");
  return faults.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The parent execs each worker as: dtesk_soak --worker ID SEED TREE LOG UNTIL
  if (argc == 7 && std::strcmp(argv[1], "--worker") == 0) {
    return RunWorker(std::atoi(argv[2]),
                     static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 0)), argv[4],
                     argv[5], std::atoll(argv[6]));
  }
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(
        stderr, "usage: dtesk_soak [--workers N] [--seconds S] [--seed X] [--root DIR] [--keep]\n");
    return 2;
  }
  return RunParent(argv[0], options);
}
