// The program as a user starts it: one copy at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "file_fixture.h"
#include "windows_api.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;
using namespace std::chrono_literals;

namespace {

// Copies started behind one gate wait until it opens, so that they start in
// the same instant.
class Gate {
 public:
  Gate() {
    if (::pipe(fds_) != 0) throw std::runtime_error("pipe failed");
  }
  ~Gate() {
    Open();
    ::close(fds_[0]);
  }
  void Open() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }
  // In a started copy: waits until the gate opens.
  void Pass() {
    ::close(fds_[1]);
    char c;
    while (::read(fds_[0], &c, 1) > 0) {
    }
    ::close(fds_[0]);
  }

 private:
  int fds_[2];
};

// A copy of the program in a package folder, started on the offscreen
// platform with a runtime folder of the test's own.
class Program {
 public:
  Program(const std::string& exe, const std::string& runtime, Gate* gate = nullptr) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
      if (gate != nullptr) gate->Pass();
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

// The program in a package folder of its own, beside a usable description,
// and a runtime folder of the test's own for the guard.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::permissions(runtime.path(), std::filesystem::perms(0700));
    std::filesystem::copy_file(BRISOLK_EXE, exe);
    write_file(package.at("zr_upd.ini"), "ZR_OSTYPE 2\nZR_UPD 1\nbin\\korvo.exe\n");
  }
  ScratchFolder package, runtime;
  const std::string exe = package.at("brisolk");
};

TEST_F(Startup, OneCopyAtATime) {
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

// Two copies started in the same instant: each time exactly one gets the
// guard and runs, and the other ends at once with exit code 1.
TEST_F(Startup, TwoCopiesStartedTogetherRunOneAtATime) {
  for (int round = 0; round < 50; ++round) {
    Gate gate;
    Program copies[] = {{exe, runtime.folder(), &gate}, {exe, runtime.folder(), &gate}};
    gate.Open();
    // The first to end must be the one without the guard, and end with 1.
    std::optional<int> status;
    int ended = -1;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (ended < 0 && std::chrono::steady_clock::now() < end)
      for (int i = 0; i < 2 && ended < 0; ++i)
        if ((status = copies[i].ExitWithin(0ms))) ended = i;
    ASSERT_GE(ended, 0) << "round " << round << ": both copies run";
    ASSERT_EQ(status, 1) << "round " << round;
    // The other holds the guard and runs until it is stopped.
    Program& running = copies[1 - ended];
    ASSERT_TRUE(WaitForGuard(runtime.folder(), running)) << "round " << round;
    running.Kill();
  }
}

}  // namespace
