#include "windows_api.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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
  void SetUp() override {
    std::filesystem::permissions(runtime_.path(), std::filesystem::perms(0700));
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old != nullptr) {
      saved_ = old;
      had_ = true;
    }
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

}  // namespace
