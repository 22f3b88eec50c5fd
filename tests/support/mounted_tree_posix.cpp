/*
 * Builds a throwaway file system for one test, maps a drive letter to it and takes both down at
 * destruction. Mount makes a temporary directory, hands it to a new object, has MountIt do the
 * mounting, and maps the drive last. m_mounted and m_mapped record how far that got, so the
 * destructor can also clean up after a failure halfway. The path helpers then only join strings
 * onto m_mountPoint or m_backing, and the file helpers work through Underneath.
 */
#include "support/mounted_tree.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "dtesk/drive_map.h"

extern char** environ;

namespace dtesk::test {
namespace {

// The f_type that statfs reports for a FUSE file system; MountIt uses it to tell a bindfs mount
// from the others.
constexpr long kFuseMagic = 0x65735546;

// Runs `argv` (found on PATH) with its output discarded: whether it exited with 0.
bool Run(std::vector<std::string> argv) {
  // These pointers refer to the strings in argv, which is taken by value and so outlives the
  // spawn; posix_spawnp needs the closing null pointer.
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal may interrupt the wait, so EINTR tries again; otherwise a running child would be
  // reported as failed and never reaped.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A child killed by a signal counts as a failure, as does any nonzero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Whether `mountPoint` is the root of a mount other than the file system of its parent.
bool IsMountPoint(const std::string& mountPoint) {
  // The root of a separate mount has another device number than the directory above it, while a
  // plain directory shares its parent's. When either stat fails the answer is false.
  struct stat here {
  }, parent{};
  return ::stat(mountPoint.c_str(), &here) == 0 &&
         ::stat((mountPoint + "/..").c_str(), &parent) == 0 && here.st_dev != parent.st_dev;
}

}  // namespace

const char* MountKindName(MountKind kind) {
  switch (kind) {
    case MountKind::kBindfs:
      return "Bindfs";
    case MountKind::kBindfsKernelCache:
      return "BindfsKernelCache";
    case MountKind::kTmpfs:
      return "Tmpfs";
    case MountKind::kExt4:
      return "Ext4";
  }
  return "?";
}

MountedTree::MountedTree(MountKind kind, char drive, std::string base)
    : m_kind(kind), m_drive(drive), m_base(std::move(base)), m_mountPoint(m_base + "/mnt") {
  // Only the FUSE kinds have a second directory; for tmpfs and ext4 both paths are the same, so
  // Underneath and Mounted give equal results. IsFuse can be called here because m_kind is already
  // initialised.
  m_backing = IsFuse() ? m_base + "/backing" : m_mountPoint;
}

std::unique_ptr<MountedTree> MountedTree::Mount(MountKind kind, std::string& whyNot, char drive) {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp replaces the six X characters in place, so afterwards pattern holds the real directory
  // name. An empty TMPDIR is treated like an unset one.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dtesk-mount-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    whyNot = "cannot make a temporary directory";
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique. From here on each early return
  // runs the destructor, which undoes whatever the flags say was done.
  std::unique_ptr<MountedTree> tree(new MountedTree(kind, drive, pattern));
  if (!tree->MountIt(whyNot)) return nullptr;
  if (!platform::MapDrive(drive, tree->m_mountPoint)) {
    whyNot = "cannot map the drive";
    return nullptr;
  }
  tree->m_mapped = true;
  return tree;
}

bool MountedTree::MountIt(std::string& whyNot) {
  ::mkdir(m_mountPoint.c_str(), 0755);
  switch (m_kind) {
    case MountKind::kBindfs:
    case MountKind::kBindfsKernelCache: {
      if (!OnPath("bindfs")) {
        whyNot = "bindfs is not installed (./build.sh deps installs it)";
        return false;
      }
      if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        whyNot = "/dev/fuse is missing or not accessible: FUSE is unavailable here";
        return false;
      }
      ::mkdir(m_backing.c_str(), 0755);
      // negative_timeout is 0 in both sets, so the kernel does not remember that a name was
      // missing, and a file newly created underneath is found at the next lookup.
      const char* timeouts = m_kind == MountKind::kBindfs
                                 ? "attr_timeout=0,entry_timeout=0,negative_timeout=0"
                                 : "attr_timeout=1,entry_timeout=1,negative_timeout=0";
      if (!Run({"bindfs", "-o", timeouts, m_backing, m_mountPoint})) {
        whyNot = "bindfs could not mount (no FUSE in this container?)";
        return false;
      }
      break;
    }
    case MountKind::kTmpfs:
      if (::mount("tmpfs", m_mountPoint.c_str(), "tmpfs", 0, "size=64m") != 0) {
        whyNot = "cannot mount tmpfs (not root?)";
        return false;
      }
      break;
    case MountKind::kExt4: {
      const std::string image = m_base + "/ext4.img";
      std::ofstream(image).close();
      // truncate gives the empty file its size, 64 << 20 = 67108864 bytes, without writing them.
      // mkfs.ext4 needs -F because the image is a regular file and not a block device.
      if (!OnPath("mkfs.ext4") || ::truncate(image.c_str(), 64 << 20) != 0 ||
          !Run({"mkfs.ext4", "-q", "-F", image})) {
        whyNot = "cannot make an ext4 image (mkfs.ext4 missing?)";
        return false;
      }
      if (!Run({"mount", "-o", "loop", image, m_mountPoint})) {
        whyNot = "cannot loop-mount an ext4 image (no loop device or not root?)";
        return false;
      }
      break;
    }
  }
  // Set before the checks below, so that the destructor still unmounts when one of them fails.
  m_mounted = true;
  struct statfs fs {};
  // A command's exit code alone does not prove the mount: the mount point must be on its own
  // device and be FUSE exactly when the kind is.
  const bool fuse = ::statfs(m_mountPoint.c_str(), &fs) == 0 && fs.f_type == kFuseMagic;
  if (!IsMountPoint(m_mountPoint) || fuse != IsFuse()) {
    whyNot = "the mount did not appear where it was made";
    return false;
  }
  return true;
}

MountedTree::~MountedTree() {
  // The drive goes first, so that it never points at a directory whose mount is already gone.
  if (m_mapped) platform::UnmapDrive(m_drive);
  if (m_mounted) {
    // fusermount3 belongs to FUSE 3 and fusermount to FUSE 2; Run returns false for a program that
    // is not installed, which leads on to the next one.
    const bool unmounted = IsFuse() ? Run({"fusermount3", "-u", m_mountPoint}) ||
                                          Run({"fusermount", "-u", m_mountPoint})
                                    : ::umount(m_mountPoint.c_str()) == 0;
    if (!unmounted) ::umount2(m_mountPoint.c_str(), MNT_DETACH);
  }
  // Never remove through a mount that is still there.
  if (IsMountPoint(m_mountPoint)) return;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(m_base, ignored);
}

std::string MountedTree::Win(std::string_view relative) const {
  // With drive S, "Prog/A.DAT" becomes "S:\Prog\A.DAT"; an empty relative path gives the drive's
  // root.
  std::string path{m_drive, ':', '\\'};
  for (char c : relative) path += c == '/' ? '\\' : c;
  return path;
}

std::string MountedTree::Mounted(std::string_view relative) const {
  return relative.empty() ? m_mountPoint : m_mountPoint + "/" + std::string(relative);
}

std::string MountedTree::Underneath(std::string_view relative) const {
  return relative.empty() ? m_backing : m_backing + "/" + std::string(relative);
}

void MountedTree::WriteUnderneath(std::string_view relative, std::string_view content) const {
  const std::string path = Underneath(relative);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("open failed for " + path);
  // A short write counts as failure too; the result is kept until the descriptor is closed, so the
  // throw does not leak it.
  const bool written =
      ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  ::close(fd);
  if (!written) throw std::runtime_error("write failed for " + path);
}

std::string MountedTree::ReadUnderneath(std::string_view relative) const {
  std::ifstream in(Underneath(relative), std::ios::binary);
  std::stringstream content;
  // An unopened file inserts nothing, so a missing file and an empty one both give "";
  // ExistsUnderneath tells them apart.
  content << in.rdbuf();
  return content.str();
}

bool MountedTree::ExistsUnderneath(std::string_view relative) const {
  struct stat st {};
  // lstat does not follow a symbolic link, so a dangling link still exists here.
  return ::lstat(Underneath(relative).c_str(), &st) == 0;
}

}  // namespace dtesk::test
