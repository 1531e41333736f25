#include "test_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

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

RunResult run_zandrel(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  const std::string err = (cwd / ".stderr").string();
  std::string cmd = "cd " + quote(cwd.string()) + " && " + quote(ZANDREL_EXE);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " 2>" + quote(err) + " </dev/null";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
  r.stderr_text = read_file(err);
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
