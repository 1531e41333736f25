#pragma once
// Helpers shared by the converter tests: scratch folders, whole files, and
// runs of the real zandrel program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "model.h"

namespace test_support {

// A fresh empty folder for one test, removed when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

struct RunResult {
  int status;  // exit status 0..255; 128 + the signal that ended the program
  std::string stderr_text;
};

// Where the program's standard streams go besides their defaults.
struct RunOutput {
  int stdout_fd = -1;  // standard output on this descriptor; -1: the test's own
  int stderr_fd = -1;  // standard error on this descriptor; -1: into stderr_text
};

// Runs zandrel with `args` in the folder `cwd`, standard input from
// /dev/null. A run that is not over after two minutes is ended by SIGALRM
// (status 142), so that no test hangs on it.
RunResult run_zandrel(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                      const RunOutput& output = {});

// Runs `program` with `args` in the folder `cwd`, its address space limited
// to `address_space` bytes (its own RLIMIT_AS), with no input and its output
// thrown away. Returns its exit status as RunResult's.
int run_with_address_space(const std::string& program, const std::vector<std::string>& args,
                           const std::filesystem::path& cwd, std::size_t address_space);

struct PeakRun {
  int status;          // as RunResult's
  int64_t peak_bytes;  // the most resident memory the process held
};

// Runs zandrel with `args` in `cwd` as run_with_address_space does, without
// a limit, and measures its peak memory. The child starts as a copy of this
// process, so what this process holds at the call counts too.
PeakRun run_zandrel_for_peak(const std::vector<std::string>& args,
                             const std::filesystem::path& cwd);

// Names of the arrays the record still owns; empty after release_model. (The
// arrays of groups, tables and bodies go with their slot arrays.)
std::vector<std::string> owned_arrays(const BinpModel& model);

}  // namespace test_support
