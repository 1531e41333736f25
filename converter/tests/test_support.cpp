#include "test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

ScratchDir::ScratchDir() {
  static std::atomic<int> counter{0};
  std::filesystem::path root = TEST_TMP_ROOT;
  std::filesystem::create_directories(root);
  // The process id separates test programs running at once, the counter separates folders within
  // one.
  path_ = root / (std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Process ids recur, so an earlier run may have left this folder behind.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

constexpr int kNull = -1;  // a standard stream on /dev/null

// How a program is started besides its words and folder. Its standard input
// is /dev/null.
struct Launch {
  int out = kNull;                // standard output: a descriptor of this process, or kNull
  int err = kNull;                // standard error: likewise, unless err_file is named
  std::string err_file;           // standard error into this file, made anew
  std::size_t address_space = 0;  // the child's RLIMIT_AS; 0: no limit
  unsigned timeout_seconds = 0;   // SIGALRM ends the child after this long; 0: never
};

struct Ended {
  int status;  // exit status 0..255; 128 + the signal that ended the program
  int64_t peak_bytes;
};

// Runs `program` with `args` in the folder `cwd` and waits for its end. A
// fork, not a spawn that shares this process's memory: the child's peak then
// starts from what this process holds now, not from the most it ever held.
// Everything the child needs is made before the fork: between fork and exec
// it only makes system calls.
Ended spawn(const std::string& program, const std::vector<std::string>& args,
            const std::filesystem::path& cwd, const Launch& launch) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const std::string folder = cwd.string();
  const rlimit limit{launch.address_space, launch.address_space};

  const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int err_file =
      launch.err_file.empty()
          ? kNull
          : ::open(launch.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const auto stream = [null](int fd) { return fd == kNull ? null : fd; };
  const int streams[3] = {null, stream(launch.out),
                          launch.err_file.empty() ? stream(launch.err) : err_file};
  const pid_t pid = null < 0 || streams[2] < 0 ? -1 : ::fork();
  if (pid == 0) {
    for (int k = 0; k < 3; ++k)
      if (::dup2(streams[k], k) < 0) ::_exit(127);
    if (::chdir(folder.c_str()) != 0 ||
        (launch.address_space != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0))
      ::_exit(127);
    if (launch.timeout_seconds != 0) ::alarm(launch.timeout_seconds);  // kept across exec
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  if (err_file >= 0) ::close(err_file);
  if (pid < 0) throw std::runtime_error("cannot start " + program);
  int raw = 0;
  rusage usage{};
  while (::wait4(pid, &raw, 0, &usage) < 0)
    if (errno != EINTR) throw std::runtime_error("lost " + program);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), int64_t{usage.ru_maxrss} * 1024};
}

}  // namespace

RunResult run_zandrel(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const RunOutput& output) {
  Launch launch;
  launch.out = output.stdout_fd >= 0 ? output.stdout_fd : STDOUT_FILENO;
  launch.err = output.stderr_fd;
  if (output.stderr_fd < 0) launch.err_file = (cwd / ".stderr").string();
  launch.timeout_seconds = 120;
  RunResult r;
  r.status = spawn(ZANDREL_EXE, args, cwd, launch).status;
  if (!launch.err_file.empty()) {
    r.stderr_text = read_file(launch.err_file);
    std::filesystem::remove(launch.err_file);
  }
  return r;
}

int run_with_address_space(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd, std::size_t address_space) {
  Launch launch;
  launch.address_space = address_space;
  return spawn(program, args, cwd, launch).status;
}

PeakRun run_zandrel_for_peak(const std::vector<std::string>& args,
                             const std::filesystem::path& cwd) {
  const Ended ended = spawn(ZANDREL_EXE, args, cwd, Launch{});
  return {ended.status, ended.peak_bytes};
}

std::vector<std::string> owned_arrays(const BinpModel& m) {
  std::vector<std::string> owned;
  for_each_array(m, [&](const auto& slot, const char* name) {
    if (slot) owned.push_back(name);
  });
  return owned;
}

}  // namespace test_support
