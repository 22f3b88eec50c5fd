#pragma once

// What the crash and fault sweeps share: the handlers a run uses, the trees the copies start
// from, how the layer's private files are told, the TMPDIR a run's temporary copies go to, the
// account of what a sweep found wrong, and the operations both sweeps run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "dtesk/dtesk.h"
#include "dtesk/zaqm_file_handler.h"
#include "reliability/reliability_fixtures.h"
#include "reliability/tree_snapshot.h"
#include "support/temp_tree.h"

namespace dtesk::test {

// The handlers a run may use, made fresh for every run.
struct Handlers {
  VEZTeskZAQRFileHandler zaqr;
  VEZTeskZAQMFileHandler zaqm;
  VEZTeskZAQEFileHandler zaqe;
};

inline constexpr std::string_view kPrivatePrefix = ".~dtesk-";

// The last component of a snapshot key.
inline std::string_view LastName(std::string_view key) {
  const std::size_t slash = key.rfind('/');
  return slash == std::string_view::npos ? key : key.substr(slash + 1);
}

// Whether the entry's name begins as the layer's private files do.
inline bool HasPrivatePrefix(std::string_view key) {
  return LastName(key).starts_with(kPrivatePrefix);
}

// A private file of the layer's shape: the prefix and 16 lower-case hex digits.
inline bool IsPrivate(std::string_view key) {
  const std::string_view name = LastName(key);
  return name.size() == kPrivatePrefix.size() + 16 && name.starts_with(kPrivatePrefix) &&
         name.find_first_not_of("0123456789abcdef", kPrivatePrefix.size()) ==
             std::string_view::npos;
}

// Puts TMPDIR back at its end as it was at its start (unset when it was unset).
class SavedTmpDir {
 public:
  SavedTmpDir() {
    if (const char* previous = std::getenv("TMPDIR")) m_previous = previous;
  }
  ~SavedTmpDir() {
    if (m_previous) {
      ::setenv("TMPDIR", m_previous->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  SavedTmpDir(const SavedTmpDir&) = delete;
  SavedTmpDir& operator=(const SavedTmpDir&) = delete;

 private:
  std::optional<std::string> m_previous;
};

inline void UseTmpDir(const std::string& directory) { ::setenv("TMPDIR", directory.c_str(), 1); }

// Removes every entry of the directory that runs put their temporary copies in; returns their
// names, each followed by a space ("" when there were none).
inline std::string RemoveTemporaries(const TempTree& temporaries) {
  std::string removed;
  for (const std::string& name : temporaries.List("")) {
    removed += name + " ";
    ::unlink(temporaries.Posix(name).c_str());
  }
  return removed;
}

// What a sweep found wrong: each problem once, with the first run that showed it.
class Findings {
 public:
  void Note(const std::string& problem, const std::string& run) {
    m_problems.emplace(problem, run);
  }
  // A run that the crash or fault (`interference`) never reached must succeed and leave the work
  // complete (`shortfall` empty).
  void NoteUnreached(const std::string& interference, bool succeeded, const std::string& shortfall,
                     const std::string& run) {
    if (!succeeded)
      Note("fails without " + interference, run);
    else if (!shortfall.empty())
      Note("incomplete without " + interference + ": " + shortfall, run);
  }
  // One test failure per problem, under `label`.
  void Report(const std::string& label) const {
    for (const auto& [problem, run] : m_problems)
      ADD_FAILURE() << label << ": " << problem << "\n    first seen " << run;
  }

 private:
  std::map<std::string, std::string> m_problems;  // problem -> first run that showed it
};

// The tree the copies start from: "SRC" with a read-only file and a subdirectory, an empty "DST",
// and "KEEP" that no copy touches.
inline void BuildSource(const TempTree& tree) {
  tree.WriteFile("SRC/a.txt", std::string(3000, 'a'));
  tree.WriteFile("SRC/b.dat", "bee", 0444);
  tree.WriteFile("SRC/sub/c.txt", "sea");
  tree.MakeDir("DST");
  tree.WriteFile("KEEP/k.txt", "keep");
}

// A small ZAQM project at `root`, along its wildcard table.
inline void BuildZaqmProject(const TempTree& tree, const std::string& root) {
  const auto file = [&](const std::string& relative, const std::string& content) {
    tree.WriteFile(root + "/" + relative, content);
  };
  file("ZaqmDupFile", "duplicate marker");
  file("ZAQM.SOM", "som");
  file("ProjectDB.mdb", std::string(2500, 'd'));
  file("Resource/param.vuf", "parameters");
  file("Resource/Pou/Body/main.haj", "(* main *)\r\nbody\n");
  file("Resource/Others/autoexec.xyj", "boot");
}

// Every file of `copies` (what lies below `target`) is a whole copy of its source in `sources`;
// "" or what is not.
inline std::string PartialCopies(const Snapshot& sources, const Snapshot& copies,
                                 const std::string& target) {
  std::string partial;
  for (const auto& [key, state] : copies) {
    if (state.type != 'f') continue;
    const auto original = sources.find(key);
    if (original == sources.end() || original->second.content != state.content)
      partial += target + "/" + key + " is not a whole copy; ";
  }
  return partial;
}

// ---- the operations both sweeps run, on the trees above ----

// Writes "PRJ/param.syf" through the ZAQR handler's kind 1: open with create-and-write, write,
// close; TRUE when all three succeed.
inline int WriteParameterFile(Handlers& h, const TempTree& tree, const std::string& content) {
  CString name = "param";
  CString project = tree.Win("PRJ/").c_str();
  VEZTeskCFile* file = nullptr;
  LONG length = -1;
  if (!h.zaqr.Open(&file, &length, kWriteBackMode, &name, 1, &project)) return FALSE;
  const bool written = WriteAll(h.zaqr, file, content);
  return h.zaqr.Close(file) && written;
}

// CopyFileA of "SRC/a.txt" into "DST".
inline int CopyOneSourceFile(Handlers& h, const TempTree& tree) {
  CString source = tree.Win("SRC/a.txt").c_str();
  CString target = tree.Win("DST").c_str();
  return h.zaqr.CopyFileA(&source, &target);
}

// CopyProjectDir of the ZAQM project "P1" into "P2", along its wildcard table.
inline int CopyZaqmProjectP1(Handlers& h, const TempTree& tree) {
  CString source = tree.Win("P1").c_str();
  CString target = tree.Win("P2").c_str();
  const S_PrjFileWild* wildcards = nullptr;
  return h.zaqm.CopyProjectDir(&source, &target, 3, 10, &wildcards);
}

// ClearProjectDir, or DeleteProjectDir (`remove`), of the ZAQM project "P1".
inline int ClearZaqmProjectP1(Handlers& h, const TempTree& tree, bool remove) {
  CString path = tree.Win("P1").c_str();
  const S_PrjFileWild* wildcards = nullptr;
  return remove ? h.zaqm.DeleteProjectDir(&path, 3, 10, &wildcards)
                : h.zaqm.ClearProjectDir(&path, 3, 10, &wildcards);
}

// RenameProjectDir of "PRJ" to "RENAMED".
inline int RenameProjectPrj(Handlers& h, const TempTree& tree) {
  CString path = tree.Win("PRJ").c_str();
  CString name = "RENAMED";
  return h.zaqr.RenameProjectDir(&path, &name, 0);
}

}  // namespace dtesk::test
