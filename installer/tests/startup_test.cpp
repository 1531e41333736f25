// The program as a user starts it: one copy at a time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "file_fixture.h"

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

TEST(Startup, OneCopyAtATime) {
  ScratchFolder package, runtime;
  std::filesystem::permissions(runtime.path(), std::filesystem::perms(0700));
  const std::string exe = package.at("brisolk");
  std::filesystem::copy_file(BRISOLK_EXE, exe);
  write_file(package.at("zr_upd.ini"), "ZR_OSTYPE 2\nZR_UPD 1\nbin\\korvo.exe\n");

  auto first = std::make_unique<Program>(exe, runtime.folder());
  // Once the first copy holds the guard, a second one ends at once with 1.
  std::optional<int> second;
  for (int attempt = 0; attempt < 100 && second != 1; ++attempt) {
    ASSERT_EQ(first->ExitWithin(0ms), std::nullopt) << "the first copy ended";
    second = Program(exe, runtime.folder()).ExitWithin(5s);
  }
  ASSERT_EQ(second, 1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Program(exe, runtime.folder()).ExitWithin(5s), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(first->ExitWithin(300ms), std::nullopt) << "the first copy still runs";

  // A copy that was killed leaves no guard behind.
  first->Kill();
  Program third(exe, runtime.folder());
  EXPECT_EQ(third.ExitWithin(1s), std::nullopt) << "a new start runs";
  std::optional<int> fourth;
  for (int attempt = 0; attempt < 100 && fourth != 1; ++attempt) fourth = Program(exe, runtime.folder()).ExitWithin(5s);
  EXPECT_EQ(fourth, 1);
}

}  // namespace
