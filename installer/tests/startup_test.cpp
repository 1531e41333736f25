// The program as a user starts it: one copy at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "file_fixture.h"
#include "windows_api.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;
using namespace std::chrono_literals;

namespace {

// A copy of the program in a package folder, started on the offscreen
// platform with a runtime folder of the test's own.
class Program {
 public:
  Program(const std::string& exe, const std::string& runtime) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      ::execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Program() {
    if (running_) Kill();
  }
  // The exit status once it has ended within the time, else nothing.
  std::optional<int> ExitWithin(std::chrono::milliseconds time) {
    const auto end = std::chrono::steady_clock::now() + time;
    do {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        running_ = false;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    running_ = false;
  }

 private:
  pid_t pid_;
  bool running_ = true;
};

// Waits until some copy holds the guard in `runtime`, asking the way a second
// copy asks; false when `program` ended first or the time ran out. A copy
// started before the one before it took the guard could take it itself, so
// the test waits for the guard instead of guessing how long a start takes.
bool WaitForGuard(const std::string& runtime, Program& program) {
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    if (HANDLE held = OpenMutexA(MUTEX_ALL_ACCESS, false, "ZR_BATCH")) {
      CloseHandle(held);
      return true;
    }
    if (program.ExitWithin(20ms)) return false;
  }
  return false;
}

TEST(Startup, OneCopyAtATime) {
  ScratchFolder package, runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms(0700));
  const std::string exe = package.at("brisolk");
  std::filesystem::copy_file(BRISOLK_EXE, exe);
  write_file(package.at("zr_upd.ini"), "ZR_OSTYPE 2\nZR_UPD 1\nbin\\korvo.exe\n");

  auto first = std::make_unique<Program>(exe, runtime.folder());
  ASSERT_TRUE(WaitForGuard(runtime.folder(), *first)) << "the first copy took no guard";
  // While the first copy holds the guard, a second one ends at once with 1.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Program(exe, runtime.folder()).ExitWithin(30s), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(first->ExitWithin(300ms), std::nullopt) << "the first copy still runs";

  // A copy that was killed leaves no guard behind: a new start runs.
  first->Kill();
  Program third(exe, runtime.folder());
  ASSERT_TRUE(WaitForGuard(runtime.folder(), third)) << "a new start took no guard";
  EXPECT_EQ(Program(exe, runtime.folder()).ExitWithin(30s), 1);
}

}  // namespace
