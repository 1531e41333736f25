/*
 * Gives tests a folder of their own, whole-file reads and writes, and program runs through the
 * shell. A run's stderr goes to a temporary file in the working folder, which is read back and
 * then deleted, so it does not stay among the run's output.
 */
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

namespace {

// Inside single quotes the shell takes every character literally except the quote itself, which
// must close, escape and reopen: it's becomes 'it'\''s'.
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

RunResult run_zandrel(const std::vector<std::string>& args, const std::filesystem::path& cwd) {
  const std::string err = (cwd / ".stderr").string();
  std::string cmd = "cd " + quote(cwd.string()) + " && " + quote(ZANDREL_EXE);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " 2>" + quote(err) + " </dev/null";
  const int raw = std::system(cmd.c_str());
  RunResult r;
  // 1000 lies outside 0..255, so death by a signal never equals an expected exit status.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
  r.stderr_text = read_file(err);
  std::filesystem::remove(err);
  return r;
}

std::vector<std::string> owned_arrays(const BinpModel& m) {
  std::vector<std::string> owned;
  for_each_array(m, [&](const auto& slot, const char* name) {
    if (slot) owned.push_back(name);
  });
  return owned;
}

}  // namespace test_support
