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
  path_ = root / (std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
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

RunResult run_zandrel(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const RunOutput& output) {
  const std::string err = (cwd / ".stderr").string();
  const std::string folder = cwd.string();
  std::vector<std::string> words = {ZANDREL_EXE};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot start zandrel");
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    const int in = ::open("/dev/null", O_RDONLY);
    const int error_fd = output.stderr_fd >= 0
                             ? output.stderr_fd
                             : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(folder.c_str()) != 0 || in < 0 || error_fd < 0 || ::dup2(in, 0) < 0 ||
        ::dup2(error_fd, 2) < 0 || (output.stdout_fd >= 0 && ::dup2(output.stdout_fd, 1) < 0))
      ::_exit(127);
    ::alarm(120);  // kept across exec
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.stderr_text = output.stderr_fd >= 0 ? std::string() : read_file(err);
  std::filesystem::remove(err);
  return r;
}

namespace {

// Runs `program` with `args` in `cwd`, with no input and its output thrown
// away, its address space limited to `address_space` bytes unless that is 0.
PeakRun run_child(const std::string& program, const std::vector<std::string>& args,
                  const std::filesystem::path& cwd, std::size_t address_space) {
  // Everything the child needs is made before the fork: between fork and exec
  // it only makes system calls. A fork, not a spawn that shares this process's
  // memory: the child's peak then starts from what this process holds now,
  // not from the most it ever held.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::string dir = cwd.string();
  const rlimit limit{address_space, address_space};
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 ||
        ::chdir(dir.c_str()) != 0 || (address_space != 0 && ::setrlimit(RLIMIT_AS, &limit) != 0))
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int raw = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &raw, 0, &usage) != pid) return {1000, 0};
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000, int64_t{usage.ru_maxrss} * 1024};
}

}  // namespace

int run_with_address_space(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd, std::size_t address_space) {
  return run_child(program, args, cwd, address_space).status;
}

PeakRun run_zandrel_for_peak(const std::vector<std::string>& args,
                             const std::filesystem::path& cwd) {
  return run_child(ZANDREL_EXE, args, cwd, 0);
}

std::vector<std::string> owned_arrays(const BinpModel& m) {
  std::vector<std::string> owned;
  for_each_array(m, [&](const auto& slot, const char* name) {
    if (slot) owned.push_back(name);
  });
  return owned;
}

}  // namespace test_support
