/*
 * Exercises POSIX counterparts of a few Windows calls: named mutexes kept as lock files, file
 * copies, and path access that may not leave a given folder. The mutex tests point XDG_RUNTIME_DIR
 * at a scratch folder and fork a second process where ownership has to be seen from outside. The
 * copy tests look past the return value at contents, permission bits and the folder listing, where
 * a leftover temporary file would show. The last group builds one tree of links, sends the same
 * paths through OpenBeneath and OpenBeneathByWalk, and then tests the calls that copy, look up and
 * create beneath a folder. Permission cases give up root for a scope, because root is not held
 * back by permission bits.
 */
#include "windows_api.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "beneath.h"
#include "fd.h"
#include "file_fixture.h"

using file_fixture::AsUnprivilegedUser;
using file_fixture::names_in;
using file_fixture::read_file;
using file_fixture::ScratchFolder;
using file_fixture::write_file;

namespace {

// ---------------------------------------------------------------------------
// Named mutex
// ---------------------------------------------------------------------------

// Each test gets a runtime folder of its own, so lock files are seen exactly.
class NamedMutex : public ::testing::Test {
 protected:
  // The folder is set to 0700 because one that others may write into is passed over as a place for
  // locks.
  void SetUp() override {
    std::filesystem::permissions(runtime_.path(), std::filesystem::perms(0700));
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The old value is copied before setenv, which may invalidate the pointer from getenv. had_
    // tells an unset variable from an empty one, so TearDown can restore either state.
    if (old != nullptr) saved_ = old, had_ = true;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      ::setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
  }

  // A child process that creates and owns the mutex `name`, then waits until
  // the returned pipe is closed (or dies by abort when `crash`).
  struct Holder {
    pid_t pid;
    // Write end of the release pipe. Closing it gives the child end of file, which ends its wait.
    int release_fd;
  };
  // Two pipes keep the processes in step: over "ready" the child says that it has tried to create
  // the mutex, and "release" keeps it alive until the parent has finished looking. The caller must
  // hand the result to end_holder, which closes the pipe and reaps the child.
  static Holder start_holder(const char* name) {
    int ready[2], release[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release), 0);
    const pid_t pid = ::fork();
    // The child closes the pipe ends it does not use. If it kept its own copy of release[1], its
    // read below would never see end of file.
    if (pid == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      // Created after the fork, so that the child and not the test process is the owner.
      HANDLE h = CreateMutexA(nullptr, 1, name);
      const char ok = h != nullptr ? '1' : '0';
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // program.
      if (::write(ready[1], &ok, 1) != 1) ::_exit(3);
      char c;
      // Nothing is written to this pipe, so the read blocks until the parent closes its end and
      // then returns 0.
      while (::read(release[0], &c, 1) > 0) {
      }
      ::_exit(0);  // ends without releasing: the lock must die with the process
    }
    ::close(ready[1]);
    ::close(release[0]);
    char ok = 0;
    // Blocks until the child has made its attempt; without this the test could look for the mutex
    // too early. If the child dies first, the read returns 0 and the check fails.
    EXPECT_EQ(::read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    ::close(ready[0]);
    return {pid, release[1]};
  }
  // The pipe is closed before the wait, or parent and child would wait for each other. After
  // waitpid the child is gone, and its lock with it.
  static void end_holder(const Holder& holder) {
    ::close(holder.release_fd);
    int status = 0;
    ::waitpid(holder.pid, &status, 0);
  }

  ScratchFolder runtime_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(NamedMutex, OpensOnlyWhileAnotherProcessHoldsIt) {
  // Opening does not create: with no holder the answer is null.
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, 0, "ZR_BATCH"), nullptr);

  const Holder holder = start_holder("ZR_BATCH");
  HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, 0, "ZR_BATCH");
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(CloseHandle(seen), 1);
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, 0, "ZR_OTHER"), nullptr);  // names are apart
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, 0, "zr_batch"), nullptr);  // and case-sensitive

  // The holder ends without releasing: its lock goes with it.
  end_holder(holder);
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, 0, "ZR_BATCH"), nullptr);
}

TEST_F(NamedMutex, CreateOwnReleaseClose) {
  HANDLE own = CreateMutexA(nullptr, 1, "ZR_BATCH");
  ASSERT_NE(own, nullptr);
  // The last error is what tells a new mutex from an existing one, since both calls return a
  // handle.
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_TRUE(std::filesystem::exists(runtime_.at("ZR_BATCH.lock")));

  // A second creation while it is owned still gives a handle, not owned,
  // and says that the mutex exists.
  HANDLE second = CreateMutexA(nullptr, 1, "ZR_BATCH");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A handle that does not own the mutex cannot release it, and the attempt leaves the first
  // handle's ownership alone, as its own release below still succeeds.
  EXPECT_EQ(ReleaseMutex(second), 0);
  EXPECT_EQ(CloseHandle(second), 1);

  EXPECT_EQ(ReleaseMutex(own), 1);
  EXPECT_EQ(ReleaseMutex(own), 0);  // no longer owned
  // The first handle is still open here, so it is the release and not the close that makes the
  // mutex disappear for others.
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, 0, "ZR_BATCH"), nullptr);
  EXPECT_EQ(CloseHandle(own), 1);
  HANDLE again = CreateMutexA(nullptr, 1, "ZR_BATCH");  // free again: owned
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(ReleaseMutex(again), 1);
  EXPECT_EQ(CloseHandle(again), 1);

  EXPECT_EQ(ReleaseMutex(nullptr), 0);
  EXPECT_EQ(CloseHandle(nullptr), 0);
}

TEST_F(NamedMutex, NamesStayInsideTheLockFolder) {
  // Special characters become a percent sign and two hex digits, so "../escape" is kept as
  // "%2E%2E%2Fescape.lock". The percent sign is encoded as well, which turns "%2E" into "%252E"
  // and keeps it apart from an encoded dot.
  const char* names[] = {"../escape", "/abs/path", "a b\\c", "%2E"};
  for (const char* name : names) {
    HANDLE h = CreateMutexA(nullptr, 1, name);
    ASSERT_NE(h, nullptr) << name;
    EXPECT_EQ(ReleaseMutex(h), 1);
    EXPECT_EQ(CloseHandle(h), 1);
  }
  // One plain file per name, all in the runtime folder, none alike.
  EXPECT_EQ(names_in(runtime_.path()),
            (std::vector<std::string>{"%252E.lock", "%2E%2E%2Fescape.lock", "%2Fabs%2Fpath.lock",
                                      "a%20b%5Cc.lock"}));
  // This is where "../escape" would have landed if the name had been used as a path.
  EXPECT_FALSE(std::filesystem::exists(runtime_.path().parent_path() / "escape.lock"));

  // A mutex without a name, empty or null, is refused with a null handle.
  EXPECT_EQ(CreateMutexA(nullptr, 1, ""), nullptr);
  EXPECT_EQ(CreateMutexA(nullptr, 1, nullptr), nullptr);
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, 0, nullptr), nullptr);
}

TEST_F(NamedMutex, SharedRuntimeFolderIsNotTrusted) {
  // A runtime folder that others may write into is passed over for the
  // private folder under /tmp.
  std::filesystem::permissions(runtime_.path(), std::filesystem::perms(0777));
  HANDLE h = CreateMutexA(nullptr, 1, "ZR_TEST_SHARED");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(names_in(runtime_.path()).empty());
  // The effective user id is part of the name, so each user has a fallback folder of their own.
  const std::string fallback = "/tmp/brisolk-" + std::to_string(::geteuid());
  struct stat st {};
  // lstat does not follow links, so a link standing in place of the folder would fail the
  // directory check.
  ASSERT_EQ(::lstat(fallback.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(fallback + "/ZR_TEST_SHARED.lock"));
  EXPECT_EQ(ReleaseMutex(h), 1);
  EXPECT_EQ(CloseHandle(h), 1);
  // The fallback lies outside the scratch folder, so its lock file has to be removed by hand.
  std::filesystem::remove(fallback + "/ZR_TEST_SHARED.lock");
}

// ---------------------------------------------------------------------------
// CopyFileA
// ---------------------------------------------------------------------------

class CopyFile : public ::testing::Test {
 protected:
  ScratchFolder dir_;
  std::string src(const std::string& name) { return dir_.at("src/" + name); }
  std::string dst(const std::string& name) { return dir_.at("dst/" + name); }
  void SetUp() override {
    std::filesystem::create_directories(dir_.at("src"));
    std::filesystem::create_directories(dir_.at("dst"));
  }
  // The mask drops the file type and keeps the permission bits together with setuid, setgid and
  // sticky.
  static unsigned mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
};

TEST_F(CopyFile, CopiesBytesAndPermissionBits) {
  // Larger than one copy block, with every byte value.
  std::string bytes;
  // The 17 bytes beyond 3 MiB leave a last block that is not full. As 7 and 256 share no factor, i
  // * 7 runs through all 256 byte values.
  for (int i = 0; i < (3 << 20) + 17; ++i) bytes += static_cast<char>(i * 7);
  write_file(src("big.bin"), bytes);
  std::filesystem::permissions(src("big.bin"), std::filesystem::perms(0750));
  write_file(src("empty"), "");
  // A read-only source gives a read-only copy, so the final mode must not get in the way of
  // writing the target.
  std::filesystem::permissions(src("empty"), std::filesystem::perms(0444));

  ASSERT_EQ(CopyFileA(src("big.bin").c_str(), dst("big.bin").c_str(), 0), 1);
  ASSERT_EQ(CopyFileA(src("empty").c_str(), dst("empty").c_str(), 0), 1);
  EXPECT_EQ(read_file(dst("big.bin")), bytes);
  EXPECT_EQ(read_file(dst("empty")), "");
  EXPECT_EQ(mode_of(dst("big.bin")), 0750u);
  EXPECT_EQ(mode_of(dst("empty")), 0444u);
  EXPECT_EQ(names_in(dir_.at("dst")), (std::vector<std::string>{"big.bin", "empty"}));
}

TEST_F(CopyFile, ReplacesAnExistingTargetUnlessAskedNotTo) {
  write_file(src("a.dll"), "new contents");
  write_file(dst("a.dll"), "old");
  // The last argument set to 1 means fail if the target exists; with 0 the target is replaced.
  EXPECT_EQ(CopyFileA(src("a.dll").c_str(), dst("a.dll").c_str(), 1), 0);
  EXPECT_EQ(read_file(dst("a.dll")), "old");
  EXPECT_EQ(CopyFileA(src("a.dll").c_str(), dst("a.dll").c_str(), 0), 1);
  EXPECT_EQ(read_file(dst("a.dll")), "new contents");

  write_file(src("b.dll"), "b");
  // The same flag does not hinder a copy to a name that is still free.
  EXPECT_EQ(CopyFileA(src("b.dll").c_str(), dst("b.dll").c_str(), 1), 1);
  EXPECT_EQ(read_file(dst("b.dll")), "b");
  EXPECT_EQ(names_in(dir_.at("dst")), (std::vector<std::string>{"a.dll", "b.dll"}));
}

// Every failure leaves the old target whole and no temporary file behind.
TEST_F(CopyFile, FailuresLeaveTheTargetAsItWas) {
  write_file(src("a.dll"), "new");
  write_file(dst("a.dll"), "old");
  std::filesystem::create_directories(src("folder"));
  std::filesystem::create_directories(dst("folder"));

  struct Case {
    std::string from, to;
  };
  // The rows fail at different stages. /proc/self/mem can be opened, but reading from its start
  // gives an error, so that failure comes only after the copy has begun.
  const Case cases[] = {
      {src("missing"), dst("a.dll")},        // no source
      {src("folder"), dst("a.dll")},         // source is a folder
      {"/proc/self/mem", dst("a.dll")},      // source fails while it is read
      {src("a.dll"), dst("folder")},         // target is a folder
      {src("a.dll"), dst("no/such/a.dll")},  // target folder missing
      {src("a.dll"), dst("a.dll/x")},        // target folder is a file
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CopyFileA(c.from.c_str(), c.to.c_str(), 0), 0) << c.from << " -> " << c.to;
    EXPECT_EQ(read_file(dst("a.dll")), "old");
    EXPECT_EQ(names_in(dir_.at("dst")), (std::vector<std::string>{"a.dll", "folder"}));
    // A target that is a folder must be refused, not taken as a place to put the file in.
    EXPECT_TRUE(names_in(dst("folder")).empty());
  }
  // A null source or an empty target is answered with 0 like any other failure.
  EXPECT_EQ(CopyFileA(nullptr, dst("a.dll").c_str(), 0), 0);
  EXPECT_EQ(CopyFileA(src("a.dll").c_str(), "", 0), 0);
}

// A file without any write permission bit is read-only for every user, root
// included; the other files keep their owner and group where this process
// may set them, and take the source's permission bits.
TEST_F(CopyFile, ReadOnlyTargetIsNotReplacedAndOwnersAreKept) {
  write_file(src("a.dll"), "new");
  std::filesystem::permissions(src("a.dll"), std::filesystem::perms(0750));
  write_file(dst("readonly.dll"), "old");
  std::filesystem::permissions(dst("readonly.dll"), std::filesystem::perms(0444));
  write_file(dst("owned.dll"), "old");
  const bool root = ::geteuid() == 0;
  if (root) {
    // Only root may give a file away. The foreign owner makes a difference visible: a replacement
    // created by root and left as it is would belong to root.
    ASSERT_EQ(::chown(dst("owned.dll").c_str(), 65534, 65534), 0);
  }
  struct stat before {};
  ASSERT_EQ(::stat(dst("owned.dll").c_str(), &before), 0);

  // The target has mode 0444, so the copy is refused even when the test runs as root.
  EXPECT_EQ(CopyFileA(src("a.dll").c_str(), dst("readonly.dll").c_str(), 0), 0);
  EXPECT_EQ(read_file(dst("readonly.dll")), "old");
  EXPECT_EQ(mode_of(dst("readonly.dll")), 0444u);

  ASSERT_EQ(CopyFileA(src("a.dll").c_str(), dst("owned.dll").c_str(), 0), 1);
  struct stat after {};
  ASSERT_EQ(::stat(dst("owned.dll").c_str(), &after), 0);
  EXPECT_EQ(read_file(dst("owned.dll")), "new");
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  // The replaced file takes its mode from the source, while the owner and group checked above come
  // from the old target.
  EXPECT_EQ(mode_of(dst("owned.dll")), 0750u);
  EXPECT_EQ(names_in(dir_.at("dst")), (std::vector<std::string>{"owned.dll", "readonly.dll"}));
}

TEST_F(CopyFile, ReadOnlyTargetFolderOrFileIsNotWritten) {
  write_file(src("a.dll"), "new");
  write_file(dir_.at("locked/a.dll"), "old");
  write_file(dir_.at("open/a.dll"), "old");
  // The source is readable for everyone, so the refusals below come from the targets.
  std::filesystem::permissions(src("a.dll"), std::filesystem::perms(0644));
  // Without write permission on the folder, names in it can be neither added nor replaced. The
  // mode is set only after the files have been written.
  std::filesystem::permissions(dir_.at("locked"), std::filesystem::perms(0555));
  std::filesystem::permissions(dir_.at("open"), std::filesystem::perms(0777));
  std::filesystem::permissions(dir_.at("open/a.dll"), std::filesystem::perms(0444));
  {
    // The scope ends before the listings are checked, so the checks run with the original rights
    // again.
    AsUnprivilegedUser as_user;
    EXPECT_EQ(CopyFileA(src("a.dll").c_str(), dir_.at("locked/a.dll").c_str(), 0), 0);
    EXPECT_EQ(CopyFileA(src("a.dll").c_str(), dir_.at("locked/b.dll").c_str(), 0), 0);
    // A read-only file is not replaced, even where its folder is writable.
    EXPECT_EQ(CopyFileA(src("a.dll").c_str(), dir_.at("open/a.dll").c_str(), 0), 0);
  }
  EXPECT_EQ(names_in(dir_.at("locked")), (std::vector<std::string>{"a.dll"}));
  EXPECT_EQ(read_file(dir_.at("locked/a.dll")), "old");
  EXPECT_EQ(names_in(dir_.at("open")), (std::vector<std::string>{"a.dll"}));
  EXPECT_EQ(read_file(dir_.at("open/a.dll")), "old");
}

// ---------------------------------------------------------------------------
// Paths beneath a folder
// ---------------------------------------------------------------------------

// root/ holds files, folders and links; outside/ lies beside it.
class Beneath : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    write_file(dir_.at("root/file"), "file");
    write_file(dir_.at("root/dir/inner"), "inner");
    fs::create_directories(dir_.at("root/dir/sub"));
    write_file(dir_.at("outside/secret"), "secret");
    // A relative target counts from the folder that holds the link: root/dir/up with "../file"
    // means root/file. root/chain goes to_dir/up, then dir/up, then root/file, and stays inside
    // all the way.
    const std::pair<const char*, std::string> links[] = {
        {"root/to_file", "file"},
        {"root/to_dir", "dir"},
        {"root/dir/up", "../file"},
        {"root/chain", "to_dir/up"},
        {"root/dir/sub/deep", "../../to_dir/inner"},
        {"root/out", "../outside/secret"},
        {"root/out_dir", "../outside"},
        {"root/round", "../root/file"},  // out and back in still leaves the folder
        {"root/dir/escape", "../../outside/secret"},
        {"root/absolute_in", dir_.at("root/file")},
        {"root/absolute_out", dir_.at("outside/secret")},
        {"root/environ", "/proc/self/environ"},
        {"root/dangling", "nothing"},
        {"root/loop", "loop"},
    };
    // A link can be made to a name that does not exist, which the dangling and looping rows need.
    for (const auto& [link, target] : links) fs::create_symlink(target, dir_.at(link));
    // An O_PATH descriptor cannot be read from; it serves as the starting point from which paths
    // are resolved.
    root_.reset(::open(dir_.at("root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(root_.valid());
  }

  // The contents of `path` opened beneath root/ by `open`, or "-" when it
  // cannot be opened there.
  std::string read_beneath(int (*open)(int, const std::string&, int), const std::string& path) {
    Fd fd(open(root_.get(), path, O_RDONLY));
    if (!fd.valid()) return "-";
    std::string bytes(64, '\0');
    const ssize_t n = ::read(fd.get(), bytes.data(), bytes.size());
    // A folder can be opened read-only but not read, so a failed read means that the path was
    // accepted, unlike "-".
    return n < 0 ? "(not a file)" : bytes.substr(0, static_cast<size_t>(n));
  }

  ScratchFolder dir_;
  Fd root_;
};

// The kernel's resolution and the walk agree on every path, for root and
// for an ordinary user.
TEST_F(Beneath, LinksAreFollowedOnlyWhileTheyStayInside) {
  // What counts is the way and not only the end: "round" and "absolute_in" both name root/file,
  // yet the first steps out through ".." and the second starts at the system root. "dir/../file"
  // never rises above root/ and is allowed. "file/x" and "to_file/" need a folder where a file
  // stands.
  const struct {
    const char* path;
    const char* bytes;  // "-": refused
  } cases[] = {
      {"file", "file"},
      {"dir/inner", "inner"},
      {"dir//./inner", "inner"},
      {"to_file", "file"},
      {"to_dir/inner", "inner"},
      {"dir/up", "file"},
      {"chain", "file"},
      {"dir/sub/deep", "inner"},
      {"dir/../file", "file"},
      {"dir", "(not a file)"},
      {"", "(not a file)"},  // the folder itself
      {"out", "-"},
      {"out_dir/secret", "-"},
      {"round", "-"},
      {"dir/escape", "-"},
      {"absolute_in", "-"},
      {"absolute_out", "-"},
      {"environ", "-"},
      {"..", "-"},
      {"dir/../../outside/secret", "-"},
      {"file/x", "-"},
      {"to_file/", "-"},
      {"dangling", "-"},
      {"loop", "-"},
      {"missing", "-"},
  };
  for (const bool as_user : {false, true}) {
    // Lives for one pass of the loop, so the first pass keeps the process's own rights and the
    // second runs every path as an ordinary user.
    std::unique_ptr<AsUnprivilegedUser> user;
    if (as_user) user = std::make_unique<AsUnprivilegedUser>();
    for (const auto& c : cases) {
      EXPECT_EQ(read_beneath(OpenBeneath, c.path), c.bytes)
          << c.path << (as_user ? " as a user" : "");
      EXPECT_EQ(read_beneath(OpenBeneathByWalk, c.path), c.bytes)
          << c.path << (as_user ? " as a user" : "");
    }
  }
}

TEST_F(Beneath, MagicLinksAreRefused) {
  // /proc/self/cwd is a magic link; /proc/self/environ a plain entry.
  const Fd proc(::open("/proc/self", O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(proc.valid());
  // A magic link jumps straight to its object instead of giving a path to walk, so staying inside
  // cannot be followed step by step.
  EXPECT_FALSE(Fd(OpenBeneath(proc.get(), "cwd", O_PATH)).valid());
  EXPECT_FALSE(Fd(OpenBeneathByWalk(proc.get(), "cwd", O_PATH)).valid());
  // A plain entry of the same folder opens, so the refusals above are about the link and not about
  // /proc.
  EXPECT_TRUE(Fd(OpenBeneath(proc.get(), "environ", O_RDONLY)).valid());
}

TEST_F(Beneath, ParentFolderAndLastName) {
  const struct {
    const char* path;
    bool follow_last;
    const char* name;         // nullptr: refused
    // Tells which folder was opened: for "dir/sub/" the last name is "sub" and the folder is dir,
    // recognised by its file "inner".
    const char* folder_file;  // a file the folder holds, by name
  } cases[] = {
      {"dir/inner", false, "inner", "inner"},
      {"file", false, "file", "file"},
      {"dir/sub/", false, "sub", "inner"},
      {"to_dir/inner", false, "inner", "inner"},
      {"to_file", false, "to_file", "file"},  // the link itself
      {"to_file", true, "file", "file"},      // what it names
      {"chain", true, "file", "file"},
      {"dangling", true, "nothing", "file"},  // followed to a name that is free
      {"out", false, "out", "file"},          // the link itself lies inside
      {"out", true, nullptr, nullptr},
      {"out_dir/x", false, nullptr, nullptr},
      {"absolute_in", true, nullptr, nullptr},
      {"loop", true, nullptr, nullptr},
      {"", false, nullptr, nullptr},
      {"dir/..", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string name;
    Fd folder(OpenParentBeneath(root_.get(), c.path, name, c.follow_last));
    // A null name marks a row that must be refused, so validity and name have to agree before the
    // name is compared.
    ASSERT_EQ(folder.valid(), c.name != nullptr) << c.path;
    if (!folder.valid()) continue;
    EXPECT_EQ(name, c.name) << c.path;
    struct stat st {};
    // Looks the file up relative to the returned descriptor, which proves that it refers to the
    // expected folder.
    EXPECT_EQ(::fstatat(folder.get(), c.folder_file, &st, 0), 0) << c.path;
  }
}

TEST_F(Beneath, CopiesTestsAndFoldersStayInside) {
  const std::string root = dir_.at("root") + "/";
  write_file(dir_.at("target/old.dll"), "old");
  std::filesystem::create_symlink("../outside/secret", dir_.at("target/out.dll"));
  std::filesystem::create_symlink("old.dll", dir_.at("target/alias.dll"));
  std::filesystem::create_symlink("../outside", dir_.at("target/out_dir"));
  const std::string target = dir_.at("target") + "/";
  // Source and target are each confined to a folder of their own, root/ for reading and target/
  // for writing. The final 0 allows replacing.
  const auto copy = [&](const char* from, const char* to) {
    return CopyFileBeneath(root.c_str(), from, target.c_str(), to, 0);
  };
  EXPECT_EQ(copy("to_file", "new.dll"), 1);
  EXPECT_EQ(read_file(target + "new.dll"), "file");
  EXPECT_EQ(copy("dir/inner", "alias.dll"), 1);  // replaces the file the link names
  EXPECT_EQ(read_file(target + "old.dll"), "inner");
  // The contents went into old.dll, and the link itself was not replaced by a file.
  EXPECT_TRUE(std::filesystem::is_symlink(target + "alias.dll"));
  EXPECT_EQ(copy("out", "x.dll"), 0);
  EXPECT_EQ(copy("environ", "x.dll"), 0);
  // out.dll lies in the target folder but names a file outside. As the last link is followed, the
  // copy is refused and the link stays.
  EXPECT_EQ(copy("file", "out.dll"), 0);
  EXPECT_EQ(copy("file", "out_dir/x.dll"), 0);
  EXPECT_EQ(copy("dir", "x.dll"), 0);
  EXPECT_EQ(read_file(dir_.at("outside/secret")), "secret");
  EXPECT_EQ(names_in(dir_.at("outside")), std::vector<std::string>{"secret"});
  // No x.dll appears, so the refused copies left neither a target nor a temporary file.
  EXPECT_EQ(names_in(target),
            (std::vector<std::string>{"alias.dll", "new.dll", "old.dll", "out.dll", "out_dir"}));

  EXPECT_TRUE(FileExistsBeneath(root, "chain"));
  EXPECT_FALSE(FileExistsBeneath(root, "out"));
  EXPECT_FALSE(FileExistsBeneath(root, "dir"));
  EXPECT_TRUE(DirectoryExistsBeneath(root, "to_dir"));
  EXPECT_FALSE(DirectoryExistsBeneath(root, "out_dir"));
  // The parent may be reached through a link that stays inside, so the new folder appears in
  // root/dir.
  EXPECT_TRUE(CreateDirBeneath(root, "to_dir/made"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.at("root/dir/made")));
  EXPECT_FALSE(CreateDirBeneath(root, "out_dir/made"));
  EXPECT_FALSE(CreateDirBeneath(root, "dangling"));  // a link is not made into a folder
  // The listing of outside/ is unchanged, so the refused folder was not created through the link
  // either.
  EXPECT_EQ(names_in(dir_.at("outside")), std::vector<std::string>{"secret"});
}

}  // namespace
