#pragma once
// Helpers shared by the converter tests: scratch folders, whole files, and
// runs of the real zandrel program.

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
  int status;  // exit status 0..255
  std::string stderr_text;
};

// Runs zandrel with `args` in the folder `cwd`.
RunResult run_zandrel(const std::vector<std::string>& args, const std::filesystem::path& cwd);

// Names of the arrays the record still owns; empty after release_model. (The
// arrays of groups, tables and bodies go with their slot arrays.)
std::vector<std::string> owned_arrays(const BinpModel& model);

}  // namespace test_support
