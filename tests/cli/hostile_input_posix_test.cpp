// Hostile but ordinary input through the command line, end to end: directory names whose last
// double-byte character has the trail byte 0x5C, failed and disk-full writes, modes and roots
// that must be refused, projects created over projects, damaged and non-regular information
// files, unreadable directories and titles too long for their field. Each row runs one dtesk
// command on a fresh tree of a real file system (tmpfs, ext4, a small full tmpfs) and checks the
// exit status, the JSON it printed and that nothing outside the command's target changed.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "cli/dtesk_runner.h"
#include "reliability/tree_snapshot.h"

namespace dtesk::cli::testing {
namespace {

using dtesk::test::Difference;
using dtesk::test::Outside;
using dtesk::test::Snapshot;
using dtesk::test::TakeSnapshot;
using nlohmann::json;

constexpr long kTmpfsMagic = 0x01021994;
constexpr long kExt4Magic = 0xEF53;

enum FileSystem : unsigned { kTmpfs = 1, kExt4 = 2, kFullTmpfs = 4 };
constexpr unsigned kEveryDisk = kTmpfs | kExt4;                  // commands that write
constexpr unsigned kEveryDiskFullToo = kEveryDisk | kFullTmpfs;  // commands that only read

const char* Label(FileSystem filesystem) {
  switch (filesystem) {
    case kTmpfs:
      return "tmpfs";
    case kExt4:
      return "ext4";
    case kFullTmpfs:
      return "full_tmpfs";
  }
  return "?";
}

// Runs a command of the system (mkfs, mount), quietly; true when it succeeded.
bool System(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool IsFileSystem(const fs::path& path, long magic) {
  struct statfs facts {};
  return statfs(path.c_str(), &facts) == 0 && facts.f_type == magic;
}

// A scratch file system for one test: mounted below a private temporary directory (a tmpfs, or a
// loop-mounted ext4 image), or, where the machine cannot mount, a directory of an existing file
// system of that type. Unmounted and removed with everything in it when it goes.
class ScratchDisk {
 public:
  // The disk, or nothing with `why` saying what the machine could not do.
  static std::unique_ptr<ScratchDisk> Make(FileSystem filesystem, std::string& why) {
    auto disk = std::unique_ptr<ScratchDisk>(new ScratchDisk());
    if (!disk->MountOrFallBack(filesystem, why)) return nullptr;
    return disk;
  }
  ~ScratchDisk() {
    if (mounted_ && umount2(root_.c_str(), 0) != 0) umount2(root_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!fallback_.empty()) fs::remove_all(fallback_, ignored);
    fs::remove_all(base_, ignored);
  }
  ScratchDisk(const ScratchDisk&) = delete;
  ScratchDisk& operator=(const ScratchDisk&) = delete;

  const fs::path& root() const { return root_; }

  // Takes all the free space but `reserve` bytes with one file at the root.
  void Fill(std::uintmax_t reserve) const {
    struct statvfs facts {};
    ASSERT_EQ(statvfs(root_.c_str(), &facts), 0);
    const std::uintmax_t free = static_cast<std::uintmax_t>(facts.f_bavail) * facts.f_frsize;
    std::ofstream filler(root_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    for (std::uintmax_t left = free > reserve ? free - reserve : 0; left > 0 && filler;) {
      const std::uintmax_t size = std::min<std::uintmax_t>(left, block.size());
      filler.write(block.data(), static_cast<std::streamsize>(size));
      left -= size;
    }
  }

 private:
  ScratchDisk() {
    std::string pattern = (fs::temp_directory_path() / "dtesk-hostile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    base_ = pattern;
    root_ = base_ / "mnt";
    fs::create_directory(root_);
  }

  bool MountOrFallBack(FileSystem filesystem, std::string& why) {
    switch (filesystem) {
      case kTmpfs:
        if (MountTmpfs("size=16m")) return true;
        return FallBack("/dev/shm", kTmpfsMagic, "cannot mount a tmpfs and /dev/shm is no tmpfs",
                        why);
      case kExt4: {
        const fs::path image = base_ / "ext4.img";
        if (System("truncate -s 16M '" + image.string() + "'") &&
            System("mkfs.ext4 -q -F '" + image.string() + "'") &&
            System("mount -o loop '" + image.string() + "' '" + root_.string() + "'")) {
          mounted_ = true;
          return true;
        }
        return FallBack(fs::temp_directory_path(), kExt4Magic,
                        "cannot loop-mount an ext4 image and TMPDIR is no ext4", why);
      }
      case kFullTmpfs:
        if (MountTmpfs("size=2m")) return true;
        why = "cannot mount a small tmpfs to fill";
        return false;
    }
    return false;
  }

  bool MountTmpfs(const char* options) {
    mounted_ = mount("tmpfs", root_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options) == 0;
    return mounted_;
  }

  // A directory below `place` instead of a mount, when `place` is of the wanted type.
  bool FallBack(const fs::path& place, long magic, const char* failure, std::string& why) {
    if (!IsFileSystem(place, magic)) {
      why = failure;
      return false;
    }
    std::string pattern = (place / "dtesk-hostile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      why = failure;
      return false;
    }
    root_ = pattern;
    fallback_ = root_;
    return true;
  }

  fs::path base_;      // private temporary directory holding the mount point (and image)
  fs::path root_;      // the mount point, or the fallback directory
  fs::path fallback_;  // the fallback directory, "" when mounted
  bool mounted_ = false;
};

// The tree of one row on its scratch disk: W is the work tree (drive T:), C the directory that
// drive C: maps to, so that nothing can reach the real root.
struct Tree {
  fs::path root;
  fs::path W() const { return root / "W"; }
  fs::path C() const { return root / "C"; }
  fs::path At(const std::string& relative) const { return W() / relative; }
  void Write(const std::string& relative, const std::string& content) const {
    const fs::path file = At(relative);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void WriteOnC(const std::string& relative, const std::string& content) const {
    fs::create_directories((C() / relative).parent_path());
    std::ofstream(C() / relative, std::ios::binary) << content;
  }
  void MakeDir(const std::string& relative) const { fs::create_directories(At(relative)); }
  void MakeFifo(const std::string& relative) const {
    fs::remove(At(relative));
    ASSERT_EQ(mkfifo(At(relative).c_str(), 0644), 0) << relative;
  }
  std::string Read(const std::string& relative) const { return ReadFile(At(relative)); }
  bool Exists(const std::string& relative) const {
    struct stat facts {};
    return lstat(At(relative).c_str(), &facts) == 0;
  }
};

// dtesk with drive C: on the scratch C directory and T: on the work tree; "@" in an argument
// stands for the work tree's POSIX path.
RunResult Dtesk(const Tree& tree, std::vector<std::string> args, const std::string& input = {},
                const fs::path& stdin_file = {}) {
  for (std::string& arg : args) {
    for (std::size_t at = arg.find('@'); at != std::string::npos; at = arg.find('@', at)) {
      arg.replace(at, 1, tree.W().string());
      at += tree.W().string().size();
    }
  }
  args.insert(args.begin(),
              {"--drive", "C:=" + tree.C().string(), "--drive", "T:=" + tree.W().string()});
  return RunDtesk(args, input, {}, stdin_file);
}

void Build(const Tree& tree, const std::vector<std::string>& args, const std::string& input = {}) {
  const RunResult run = Dtesk(tree, args, input);
  ASSERT_EQ(run.status, 0) << ::testing::PrintToString(args) << ": " << run.out << run.err;
}

// Fixtures, built the way a user would.

// ZAQR project PLANT1 with sub-project CPU1 holding program MAIN, and a second project STORE.
void ZaqrPlant(const Tree& tree) {
  Build(tree, {"-f", "zaqr", "new", "@", "PLANT1", "--title", "Bottling"});
  Build(tree, {"-f", "zaqr", "new", "@/ZAQR/USR/PLANT1", "CPU1", "--level", "2", "--cpu", "0x21",
               "--title", "Filler"});
  Build(tree, {"-f", "zaqr", "put", "@/ZAQR/USR/PLANT1/CPU1/", "5", "MAIN"}, "program");
  Build(tree, {"-f", "zaqr", "new", "@", "STORE", "--title", "Store"});
}

// ZAQE project MIXER with sub-project AXES whose HOBT.CNF is cut after five bytes.
void ZaqeMixerWithCutHobt(const Tree& tree) {
  Build(tree, {"-f", "zaqe", "new", "@", "MIXER", "--title", "Mixer"});
  Build(tree, {"-f", "zaqe", "new", "@/ZAQ/USR/MIXER", "AXES", "--level", "2", "--cpu", "23",
               "--title", "Axes"});
  tree.Write("ZAQ/USR/MIXER/AXES/HOBT.CNF", std::string("CPU=MCU3200\nOS=MCOS3\n").substr(0, 5));
}

// A tree of directories whose names end in 表 (95 5C), with a look-alike sibling of its first
// level: "SUB表deep" is what "SUB表" + "deep" gives when the trail byte is taken for a separator.
void TrailByteTree(const Tree& tree) {
  tree.Write("s/SUB表/a.cuv", "a\n");
  tree.Write("s/SUB表/deep/b.cuv", "b\n");
  tree.Write("s/SUB表deep/decoy.cuv", "decoy\n");
}

// A small packed program (header block, second block, records, end byte) cut inside a record.
const std::string kPackedCut(
    "\x03\xAA\xBB"
    "\x02\xCC"
    "\x04"
    "a",
    7);

// JSON checks.

void ExpectFileError(const json& error, int os_error) {
  ASSERT_TRUE(error.is_object()) << error;
  EXPECT_EQ(error["type"], "file") << error;
  EXPECT_EQ(error["osError"], os_error) << error;
  EXPECT_FALSE(error["message"].get<std::string>().empty()) << error;
}

void ExpectUsage(const json& answer) {
  EXPECT_EQ(answer["ok"], false) << answer;
  ASSERT_TRUE(answer["error"].is_object()) << answer;
  EXPECT_EQ(answer["error"]["type"], "usage") << answer;
  EXPECT_FALSE(answer["error"].value("message", std::string()).empty()) << answer;
}

void ExpectMessage(const json& answer) {
  ASSERT_TRUE(answer["error"].is_object()) << answer;
  EXPECT_FALSE(answer["error"].value("message", std::string()).empty()) << answer;
}

// A drive root refused before anything was touched: access denied on the root itself, kind 0.
void ExpectRootRefused(const json& answer, const std::string& root) {
  ASSERT_TRUE(answer["error"].is_object()) << answer;
  ExpectFileError(answer["error"], 5);
  EXPECT_EQ(answer["error"]["cause"], 5) << answer;  // accessDenied
  EXPECT_EQ(answer["error"]["kind"], 0) << answer;
  EXPECT_EQ(answer["error"]["file"], root) << answer;
}

// Some object of the JSON records Windows error 5 (a file error's osError, or error code 5).
bool HoldsAccessDenied(const json& value) {
  if (value.is_object()) {
    if (value.contains("osError") && value["osError"] == 5) return true;
    if (value.contains("type") && value["type"] == "code" && value.contains("code") &&
        value["code"] == 5) {
      return true;
    }
  }
  if (value.is_structured()) {
    for (const json& item : value) {
      if (HoldsAccessDenied(item)) return true;
    }
  }
  return false;
}

// Some object of the JSON has a string mentioning `text` and an error: a non-null "error" or a
// Windows error code of its own.
bool ReportsWithError(const json& value, const std::string& text) {
  const auto has_error = [](const json& object) {
    return (object.contains("error") && !object["error"].is_null()) ||
           (object.contains("osError") && object["osError"].is_number() && object["osError"] != 0);
  };
  if (value.is_object() && has_error(value)) {
    for (const json& item : value) {
      if (item.is_string() && item.get<std::string>().find(text) != std::string::npos) return true;
    }
  }
  if (value.is_structured()) {
    for (const json& item : value) {
      if (ReportsWithError(item, text)) return true;
    }
  }
  return false;
}

// The scan's entries by the POSIX path of their directory.
std::map<std::string, json> ScannedByPath(const json& scan) {
  std::map<std::string, json> entries;
  for (const json& entry : scan["projects"])
    entries[entry.value("posixPath", std::string())] = entry;
  return entries;
}

void ExpectScanned(const json& scan, const Tree& tree,
                   const std::vector<std::string>& directories) {
  const std::map<std::string, json> entries = ScannedByPath(scan);
  for (const std::string& directory : directories) {
    const auto entry = entries.find(tree.At(directory).string());
    ASSERT_NE(entry, entries.end()) << directory << " is missing from " << scan;
    EXPECT_TRUE(entry->second.contains("pathKind")) << entry->second;
  }
}

// Rows: one command each.

struct Row {
  const char* name;
  unsigned filesystems;
  std::function<void(const Tree&)> build;
  std::vector<std::string> args;      // after dtesk's drive options; "@" is the work tree
  std::string input;                  // standard input
  int status;                         // expected exit status
  std::optional<std::string> target;  // below W, the only place that may change; none: nothing may
  std::function<void(const json&, const Tree&)> check = [](const json&, const Tree&) {};
  std::uintmax_t reserve = 0;          // on the full tmpfs, the bytes left free after filling it
  std::uintmax_t input_file_size = 0;  // when set, standard input is a sparse file of this size
};

const std::string k31 = std::string(31, 'a');
const std::string kCpu1 = "@/ZAQR/USR/PLANT1/CPU1/";

// A title of 31 single-byte characters and one double-byte one in a 32-byte field: only the 31 fit.
void ExpectTitleOfWholeCharacters(const std::string& information_file) {
  EXPECT_NE(information_file.find(k31), std::string::npos);
  EXPECT_EQ(information_file.find(k31 + "\x83"), std::string::npos)
      << "a lone lead byte was written";
}

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // Directories whose name ends in a character with trail byte 0x5C.
      {"PutIntoDirectoryEndingInSo",
       kEveryDisk,
       [](const Tree& t) { t.MakeDir("Aソ"); },
       {"-f", "zaqr", "put", "@/Aソ/", "5", "NAME"},
       "x",
       0,
       "Aソ/NAME.cuv",
       [](const json& answer, const Tree& t) {
         EXPECT_EQ(answer["written"], 1);
         EXPECT_EQ(t.Read("Aソ/NAME.cuv"), "x");
       }},
      {"PutIntoZaqeDirectoryEndingInYo",
       kEveryDisk,
       [](const Tree& t) { t.MakeDir("B予"); },
       {"-f", "zaqe", "put", "@/B予/", "67", "NAME"},
       "x",
       0,
       "B予/NAME.dev",
       [](const json&, const Tree& t) { EXPECT_EQ(t.Read("B予/NAME.dev"), "x"); }},
      {"ZaqkynPutIntoDirectoryEndingInNou",
       kEveryDisk,
       [](const Tree& t) { t.MakeDir("E能"); },
       {"-f", "zaqkyn", "put", "@/E能/", "5", "NAME"},
       "x",
       0,
       "E能/NAME.RZT",
       [](const json&, const Tree& t) { EXPECT_EQ(t.Read("E能/NAME.RZT"), "x"); }},
      // ZAQKYN joins file names to the project path as a prefix (folder and base name) by design.
      {"ZaqkynPutKeepsItsPrefixPath",
       kEveryDisk,
       [](const Tree& t) { t.MakeDir("press"); },
       {"-f", "zaqkyn", "put", "@/press/LINE", "5", "MAIN"},
       "x",
       0,
       "press/LINEMAIN.RZT",
       [](const json&, const Tree& t) { EXPECT_EQ(t.Read("press/LINEMAIN.RZT"), "x"); }},
      {"CatInDirectoryEndingInJu",
       kEveryDiskFullToo,
       [](const Tree& t) {
         t.Write("D十/NAME.cuv", "inside");
         t.Write("D十NAME.cuv", "sibling");
       },
       {"-f", "zaqr", "cat", "@/D十/", "5", "NAME"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree&) { EXPECT_EQ(answer["data"], "aW5zaWRl"); }},  // "inside"
      {"RmInDirectoryEndingInHyo",
       kEveryDisk,
       [](const Tree& t) {
         t.Write("X表/NAME.cuv", "inside");
         t.Write("X表NAME.cuv", "sibling");
       },
       {"-f", "zaqr", "rm", "@/X表/", "5", "NAME"},
       "",
       0,
       "X表/NAME.cuv",
       [](const json&, const Tree& t) { EXPECT_FALSE(t.Exists("X表/NAME.cuv")); }},
      {"RmdirOfTreeWithDirectoriesEndingInHyo",
       kEveryDisk,
       TrailByteTree,
       {"-f", "zaqm", "rmdir", "@/s", "--scope", "1"},
       "",
       0,
       "s",
       [](const json&, const Tree& t) { EXPECT_FALSE(t.Exists("s")); }},
      {"CpOfTreeWithDirectoriesEndingInHyo",
       kEveryDisk,
       TrailByteTree,
       {"-f", "zaqm", "cp", "@/s", "@/copy", "--scope", "1"},
       "",
       0,
       "copy",
       [](const json&, const Tree& t) {
         EXPECT_EQ(
             Difference(TakeSnapshot(t.At("s").string()), TakeSnapshot(t.At("copy").string())), "");
       }},
      {"ZaqmListingOfProjectEndingInSo",
       kEveryDiskFullToo,
       [](const Tree& t) {
         t.Write("Pソ/Resource/Pou/Body/MAIN.haj", "main");
         t.Write("PソResource/Pou/Body/DECOY.haj", "decoy");
       },
       {"-f", "zaqm", "ls", "@/Pソ/", "5"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree&) { EXPECT_EQ(answer["list"], json({"MAIN"})); }},

      // Failed writes keep what was there.
      {"FailedUnpackKeepsTheOutputFile",
       kEveryDisk,
       [](const Tree& t) {
         t.Write("k", "precious\n");
         t.Write("t.cuv", kPackedCut);
       },
       {"-f", "zaqr", "unpack", "@/t.cuv", "--kind", "5", "-o", "@/k"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectMessage(answer); }},
      {"PutOnFullDiskKeepsTheOriginal",
       kFullTmpfs,
       [](const Tree& t) { t.Write("P/MAIN.cuv", std::string(100, 'o')); },
       {"-f", "zaqr", "put", "@/P/", "5", "MAIN"},
       std::string(64 * 1024, 'n'),
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectFileError(answer["error"], 112); }},
      {"CpIntoFullDiskLeavesNoPartialFile",
       kFullTmpfs,
       [](const Tree& t) {
         t.Write("S/A.cuv", "first\n");
         t.Write("S/B.cuv", "second\n");
         t.Write("S/C.cuv", std::string(256 * 1024, 'c'));
         t.Write("S/D.cuv", "fourth\n");
       },
       {"-f", "zaqm", "cp", "@/S", "@/T", "--scope", "1"},
       "",
       1,
       "T",
       [](const json& answer, const Tree& t) {
         ExpectFileError(answer["error"], 112);
         for (const auto& [name, copied] : TakeSnapshot(t.At("T").string())) {
           EXPECT_EQ(copied.content, t.Read("S/" + name)) << name << " is partial";
         }
       },
       16 * 1024},
      {"NewOnFullDiskLeavesNoInformationFile",
       kFullTmpfs,
       [](const Tree& t) { t.MakeDir("ROOT"); },
       {"-f", "zaqr", "new", "@/ROOT", "PLANT9", "--title", "Full"},
       "",
       1,
       "ROOT",
       [](const json& answer, const Tree& t) {
         ExpectFileError(answer["error"], 112);
         for (const auto& [name, entry] : TakeSnapshot(t.At("ROOT").string())) {
           EXPECT_EQ(entry.type, 'd') << name << " was left behind";
         }
       }},
      {"NewSubProjectOnFullDiskLeavesNoInformationFile",
       kFullTmpfs,
       ZaqrPlant,
       {"-f", "zaqr", "new", "@/ZAQR/USR/PLANT1", "CPU7", "--level", "2", "--cpu", "0x21"},
       "",
       1,
       "ZAQR/USR/PLANT1/CPU7",
       [](const json& answer, const Tree& t) {
         ExpectFileError(answer["error"], 112);
         EXPECT_FALSE(t.Exists("ZAQR/USR/PLANT1/CPU7/ZAQ.DAT"));
       }},

      {"PutOfInputLargerThanAnyFileIsRefused",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "put", kCpu1, "5", "MAIN"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); },
       0,
       std::uintmax_t{1} << 31},

      // cat reads only.
      {"CatWithCreateModeIsRefused",
       kEveryDiskFullToo,
       ZaqrPlant,
       {"-f", "zaqr", "cat", kCpu1, "5", "MAIN", "--mode", "0x1000"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"CatWithNoTruncateModeIsRefused",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "cat", kCpu1, "5", "MAIN", "--mode", "0x2000"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"CatWithWriteBackModeIsRefused",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "cat", kCpu1, "5", "MAIN", "--mode", "0x1011"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"CatWithReadWriteModeIsRefused",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "cat", kCpu1, "5", "MAIN", "--mode", "2"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"CatWithSharedReadModeReads",
       kEveryDiskFullToo,
       ZaqrPlant,
       {"-f", "zaqr", "cat", kCpu1, "5", "MAIN", "--mode", "0x40"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree&) { EXPECT_EQ(answer["length"], 7); }},

      // Drive roots are never cleared, deleted, copied onto or renamed.
      {"ClearOfDriveRootIsRefused",
       kEveryDisk,
       [](const Tree& t) { t.Write("r/keep/file", "kept"); },
       {"--drive", "R:=@/r", "-f", "zaqm", "clear", "R:\\", "--scope", "1"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectRootRefused(answer, "R:\\"); }},
      {"RmdirOfDriveRootIsRefused",
       kEveryDisk,
       [](const Tree& t) { t.Write("r/keep/file", "kept"); },
       {"--drive", "R:=@/r", "-f", "zaqm", "rmdir", "R:\\", "--scope", "1"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectRootRefused(answer, "R:\\"); }},
      {"ClearOfDriveCRootIsRefused",
       kEveryDisk,
       [](const Tree& t) { t.WriteOnC("keep/file", "kept"); },
       {"-f", "zaqr", "clear", "C:\\", "--scope", "1"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectRootRefused(answer, "C:\\"); }},
      {"RmdirOfDriveCRootIsRefused",
       kEveryDisk,
       [](const Tree& t) { t.WriteOnC("keep/file", "kept"); },
       {"-f", "zaqm", "rmdir", "C:\\", "--scope", "2"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectRootRefused(answer, "C:\\"); }},
      {"CpOntoDriveRootIsRefused",
       kEveryDisk,
       [](const Tree& t) {
         t.Write("r/keep/file", "kept");
         t.Write("s/a.cuv", "a");
       },
       {"--drive", "R:=@/r", "-f", "zaqm", "cp", "@/s", "R:\\", "--scope", "1"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectRootRefused(answer, "R:\\"); }},
      {"MvOfDriveRootIsRefused",
       kEveryDisk,
       [](const Tree& t) { t.Write("r/keep/file", "kept"); },
       {"--drive", "R:=@/r", "-f", "zaqm", "mv", "R:\\", "GONE"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectRootRefused(answer, "R:\\"); }},

      // new over an existing project.
      {"NewOverZaqrProjectIsRefused",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "new", "@", "PLANT1", "--title", "X"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"NewOverZaqrSubProjectIsRefused",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "new", "@/ZAQR/USR/PLANT1", "CPU1", "--level", "2", "--cpu", "0x21",
        "--title", "X"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"NewOverZaqeProjectIsRefused",
       kEveryDisk,
       ZaqeMixerWithCutHobt,
       {"-f", "zaqe", "new", "@", "MIXER", "--title", "X"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"NewWithUpdateRewritesTheProject",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "new", "@", "PLANT1", "--title", "Renamed", "--update"},
       "",
       0,
       "ZAQR/USR/PLANT1/ZAQR.DAT",
       [](const json&, const Tree& t) {
         EXPECT_NE(t.Read("ZAQR/USR/PLANT1/ZAQR.DAT").find("Renamed"), std::string::npos);
       }},

      // attr and a malformed HOBT.CNF.
      {"AttrKeepsMalformedHobt",
       kEveryDiskFullToo,
       ZaqeMixerWithCutHobt,
       {"-f", "zaqe", "attr", "@/ZAQ/USR/MIXER/AXES"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree&) { EXPECT_EQ(answer["error"]["code"], 513) << answer; }},
      {"AttrWithDeleteMalformedRemovesHobt",
       kEveryDisk,
       ZaqeMixerWithCutHobt,
       {"-f", "zaqe", "attr", "@/ZAQ/USR/MIXER/AXES", "--delete-malformed"},
       "",
       0,
       "ZAQ/USR/MIXER/AXES/HOBT.CNF",
       [](const json& answer, const Tree& t) {
         EXPECT_EQ(answer["pathKind"], 2) << answer;
         EXPECT_FALSE(t.Exists("ZAQ/USR/MIXER/AXES/HOBT.CNF"));
       }},

      // A FIFO where an information or program file is expected.
      {"ScanOfFifoInformationFile",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.MakeFifo("ZAQR/USR/PLANT1/CPU1/ZAQ.DAT");
       },
       {"scan", "@"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree& t) {
         ExpectScanned(answer, t, {"ZAQR/USR/PLANT1", "ZAQR/USR/PLANT1/CPU1", "ZAQR/USR/STORE"});
         const json damaged = ScannedByPath(answer)[t.At("ZAQR/USR/PLANT1/CPU1").string()];
         EXPECT_TRUE(HoldsAccessDenied(damaged)) << damaged;
       }},
      {"AttrOfFifoInformationFile",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.MakeFifo("ZAQR/USR/PLANT1/CPU1/ZAQ.DAT");
       },
       {"-f", "zaqr", "attr", "@/ZAQR/USR/PLANT1/CPU1"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectFileError(answer["error"], 5); }},
      {"ZaqeAttrOfFifoHobt",
       kEveryDisk,
       [](const Tree& t) {
         ZaqeMixerWithCutHobt(t);
         t.MakeFifo("ZAQ/USR/MIXER/AXES/HOBT.CNF");
       },
       {"-f", "zaqe", "attr", "@/ZAQ/USR/MIXER/AXES"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectFileError(answer["error"], 5); }},
      {"CatOfFifoProgramFile",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.MakeFifo("ZAQR/USR/PLANT1/CPU1/MAIN.cuv");
       },
       {"-f", "zaqr", "cat", kCpu1, "5", "MAIN"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectFileError(answer["error"], 5); }},
      {"HeaderInfoOfFifoProgramFile",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.MakeFifo("ZAQR/USR/PLANT1/CPU1/MAIN.cuv");
       },
       {"-f", "zaqr", "header-info", kCpu1, "5", "MAIN", "--table"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectFileError(answer["error"], 5); }},

      // scan lists every project, damaged or not, and every directory it could not read.
      {"ScanListsProjectWithEmptyInformationFile",
       kEveryDiskFullToo,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.Write("ZAQR/USR/PLANT1/ZAQR.DAT", "");
       },
       {"scan", "@"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree& t) {
         ExpectScanned(answer, t, {"ZAQR/USR/PLANT1", "ZAQR/USR/PLANT1/CPU1", "ZAQR/USR/STORE"});
       }},
      {"ScanListsProjectWithShortInformationFile",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.Write("ZAQR/USR/PLANT1/ZAQR.DAT", t.Read("ZAQR/USR/PLANT1/ZAQR.DAT").substr(0, 10));
       },
       {"scan", "@"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree& t) {
         ExpectScanned(answer, t, {"ZAQR/USR/PLANT1", "ZAQR/USR/PLANT1/CPU1", "ZAQR/USR/STORE"});
       }},
      {"ScanListsSubProjectWithCpuOutsideTheTable",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         Build(t, {"-f", "zaqr", "new", "@/ZAQR/USR/PLANT1", "CPU9", "--level", "2", "--cpu",
                   "0x7F", "--cpu-name", "ODD-9", "--title", "Odd"});
       },
       {"scan", "@"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree& t) {
         ExpectScanned(answer, t,
                       {"ZAQR/USR/PLANT1", "ZAQR/USR/PLANT1/CPU1", "ZAQR/USR/PLANT1/CPU9"});
       }},
      {"ScanReportsDirectoryItCannotRead",
       kEveryDisk,
       [](const Tree& t) {
         ZaqrPlant(t);
         t.Write(
             "ZAQR/USR/\xFF\xFE"
             "BADNAME/ZAQR.DAT",
             t.Read("ZAQR/USR/STORE/ZAQR.DAT"));
       },
       {"scan", "@"},
       "",
       0,
       std::nullopt,
       [](const json& answer, const Tree& t) {
         EXPECT_TRUE(ReportsWithError(answer, "BADNAME")) << answer;
         ExpectScanned(answer, t, {"ZAQR/USR/PLANT1", "ZAQR/USR/STORE"});
       }},

      // Titles cut at a whole character.
      {"ZaqrTitleLongerThanItsField",
       kEveryDisk,
       [](const Tree& t) { t.MakeDir("ROOT"); },
       {"-f", "zaqr", "new", "@/ROOT", "PLANT2", "--title", k31 + "ソ"},
       "",
       0,
       "ROOT",
       [](const json&, const Tree& t) {
         ExpectTitleOfWholeCharacters(t.Read("ROOT/ZAQR/USR/PLANT2/ZAQR.DAT"));
       }},
      {"ZaqeTitleLongerThanItsField",
       kEveryDisk,
       [](const Tree& t) { t.MakeDir("ROOT"); },
       {"-f", "zaqe", "new", "@/ROOT", "MIXER2", "--title", k31 + "ソ"},
       "",
       0,
       "ROOT",
       [](const json&, const Tree& t) {
         ExpectTitleOfWholeCharacters(t.Read("ROOT/ZAQ/USR/MIXER2/ZAQE.CNF"));
       }},

      // What the command line answers.
      {"MissingArgumentAnswersUsageJson",
       kEveryDisk,
       {},
       {"-f", "zaqr", "ls"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"UnknownFormatAnswersUsageJson",
       kEveryDisk,
       {},
       {"-f", "nosuch", "ls", "@/", "5"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"BadNumberAnswersUsageJson",
       kEveryDisk,
       {},
       {"-f", "zaqr", "ls", "@/", "five"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"UnsupportedOperationIsNamed",
       kEveryDiskFullToo,
       ZaqrPlant,
       {"-f", "zaqr", "found", kCpu1, "5", "MAIN"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) {
         EXPECT_EQ(answer["error"], json({{"type", "unsupported"},
                                          {"operation", "Found"},
                                          {"format", "ZAQR"},
                                          {"message", "the ZAQR format does not support Found"}}));
       }},
      {"RenameOntoExistingNameExplains183",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "mv", "@/ZAQR/USR/PLANT1", "STORE"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectFileError(answer["error"], 183); }},
      {"FileCommandWithoutTrailingSeparatorIsRefused",
       kEveryDiskFullToo,
       ZaqrPlant,
       {"-f", "zaqr", "ls", "@/ZAQR/USR/PLANT1/CPU1", "5"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"PutWithoutTrailingSeparatorWritesNothing",
       kEveryDisk,
       ZaqrPlant,
       {"-f", "zaqr", "put", "@/ZAQR/USR/PLANT1/CPU1", "5", "MAIN"},
       "new",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"UnmappedDriveIsRefused",
       kEveryDisk,
       {},
       {"-f", "zaqr", "ls", "Q:\\WORK\\", "5"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
      {"UnpackOfPlainFileIsExplained",
       kEveryDisk,
       [](const Tree& t) { t.Write("plain.txt", "plain\n"); },
       {"-f", "zaqr", "unpack", "@/plain.txt", "--kind", "5", "-o", "@/out"},
       "",
       1,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectMessage(answer); }},
      {"CpToMissingParentIsRefused",
       kEveryDisk,
       [](const Tree& t) { t.Write("s/a.cuv", "a"); },
       {"-f", "zaqm", "cp", "@/s", "@/none/deeper/D", "--scope", "1"},
       "",
       2,
       std::nullopt,
       [](const json& answer, const Tree&) { ExpectUsage(answer); }},
  };
  return rows;
}

struct Case {
  const Row* row;
  FileSystem filesystem;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.row->name << " on " << Label(c.filesystem);
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const Row& row : Rows()) {
    for (const FileSystem filesystem : {kTmpfs, kExt4, kFullTmpfs}) {
      if (row.filesystems & filesystem) cases.push_back({&row, filesystem});
    }
  }
  return cases;
}

class HostileCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(HostileCommandLine, AnswersAndTouchesOnlyItsTarget) {
  const Row& row = *GetParam().row;
  std::string why;
  const std::unique_ptr<ScratchDisk> disk = ScratchDisk::Make(GetParam().filesystem, why);
  if (!disk) GTEST_SKIP() << why;
  const Tree tree{disk->root()};
  fs::create_directories(tree.W());
  fs::create_directories(tree.C());
  if (row.build) row.build(tree);
  if (::testing::Test::HasFatalFailure()) return;
  if (GetParam().filesystem == kFullTmpfs) disk->Fill(row.reserve);
  const Snapshot before = TakeSnapshot(tree.root.string());

  TempDir input_place;  // outside the snapshot: the snapshot would read the whole file
  fs::path input_file;
  if (row.input_file_size > 0) {
    input_file = input_place.Write("input");
    fs::resize_file(input_file, row.input_file_size);
  }
  std::vector<std::string> args = row.args;
  args.push_back("--json");
  const RunResult run = Dtesk(tree, args, row.input, input_file);
  ASSERT_FALSE(run.hung) << "dtesk blocked and was killed: " << run.err;
  EXPECT_EQ(run.status, row.status) << run.out << run.err;
  const json answer = run.Json();
  if (answer.is_object()) {
    EXPECT_EQ(answer["ok"], row.status == 0) << answer;
    row.check(answer, tree);
  }

  const Snapshot after = TakeSnapshot(tree.root.string());
  if (row.target) {
    const std::string target = "W/" + *row.target;
    EXPECT_EQ(Difference(Outside(before, target), Outside(after, target)), "");
  } else {
    EXPECT_EQ(Difference(before, after), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, HostileCommandLine, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                           return std::string(info.param.row->name) + "_" +
                                  Label(info.param.filesystem);
                         });

// Without --json the answer names the unsupported operation and the format too.
TEST(HostileCommandLineText, UnsupportedOperationIsNamed) {
  TempDir scratch;
  scratch.Write("C/keep");
  scratch.Write("P/MAIN.cuv", "program");
  const RunResult run = RunDtesk({"--drive", "C:=" + (scratch.path() / "C").string(), "--drive",
                                  "T:=" + (scratch.path() / "P").string(), "-f", "zaqr", "found",
                                  "T:\\", "5", "MAIN"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the ZAQR format does not support Found"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace dtesk::cli::testing
