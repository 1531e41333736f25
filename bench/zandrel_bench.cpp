// Converter benchmark: writes a large V2 and V1 model of one block of
// tetrahedra, converts each with zandrel and sets, measured in the same run,
// the converter's wall time against copying its deck with cp, and its peak
// memory against the model's size.
//
//   zandrel_bench [--cubes N] [--runs R] [--keep] FOLDER
//
// N cubes along each edge of the block (default 100: 1030301 nodes and six
// million tetrahedra); each program runs R times (default 3), the fastest
// run counts. The files go into FOLDER and are removed at the end unless
// --keep is given.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "block_model.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time of the child
  long peak_kib = 0;  // maximum resident set size of the child
};

// Runs a program (no shell) and measures its wall time and peak memory.
Run run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  Run r;
  int raw = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &raw, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.peak_kib = usage.ru_maxrss;
  const auto secs = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  r.cpu_seconds = secs(usage.ru_utime) + secs(usage.ru_stime);
  return r;
}

Run fastest_of(int runs, const std::vector<std::string>& args) {
  Run best;
  for (int i = 0; i < runs; ++i) {
    const Run r = run(args);
    if (r.status != 0) return r;
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

bool write_model(const fs::path& path, const BlockOptions& options, int32_t& solids) {
  const model_file::ModelFile model = block_model(options);
  solids = static_cast<int32_t>(model.solidAttr1.size());
  const std::string bytes = model_file::build_binp(model);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

// One generation: the model, zandrel on it, cp of its deck. False when a
// program failed.
bool bench_generation(const fs::path& folder, const BlockOptions& options, int runs, double time_goal) {
  const std::string name = options.generation == 2 ? "bench-v2" : "bench-v1";
  const fs::path model = folder / (name + ".BINP"), deck = folder / (name + ".INP");
  const fs::path log = folder / (name + ".log"), copy = folder / (name + ".copy");
  int32_t solids = 0;
  if (!write_model(model, options, solids)) {
    std::fprintf(stderr, "zandrel_bench: cannot write %s\n", model.c_str());
    return false;
  }
  const Run conv = fastest_of(runs, {ZANDREL_EXE, model.string(), deck.string(), log.string()});
  if (conv.status != 0) {
    std::fprintf(stderr, "zandrel_bench: zandrel failed on %s (status %d), see %s\n", model.c_str(), conv.status,
                 log.c_str());
    return false;
  }
  const Run cp = fastest_of(runs, {"/bin/cp", deck.string(), copy.string()});
  if (cp.status != 0) {
    std::fprintf(stderr, "zandrel_bench: cp failed on %s\n", deck.c_str());
    return false;
  }
  const double model_bytes = static_cast<double>(fs::file_size(model));
  const double deck_bytes = static_cast<double>(fs::file_size(deck));
  // The model is held whole in memory (its arrays take what the file does);
  // the boundary faces need about 85 bytes per solid on top.
  const double memory_goal = model_bytes + 85.0 * solids + 64.0 * 1024 * 1024;
  const double peak = conv.peak_kib * 1024.0;
  const double ratio = conv.seconds / cp.seconds;
  std::printf("%s: %d solids, model %.1f MiB, deck %.1f MiB\n", name.c_str(), solids, mib(model_bytes),
              mib(deck_bytes));
  std::printf("  time   zandrel %.3f s, cp of the deck %.3f s: %.2f x cp (goal <= %.1f x) %s\n", conv.seconds,
              cp.seconds, ratio, time_goal, ratio <= time_goal ? "met" : "MISSED");
  // On a busy machine the processor time is the steadier figure.
  std::printf("  cpu    zandrel %.3f s, cp %.3f s: %.2f x cp\n", conv.cpu_seconds, cp.cpu_seconds,
              conv.cpu_seconds / cp.cpu_seconds);
  std::printf("  memory peak %.1f MiB = %.2f x model; goal <= model + 85 B/solid + 64 MiB = %.1f MiB %s\n",
              mib(peak), peak / model_bytes, mib(memory_goal), peak <= memory_goal ? "met" : "MISSED");
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int cubes = 100, runs = 3;
  bool keep = false;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cubes" && i + 1 < argc) cubes = std::atoi(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--keep") keep = true;
    else if (folder.empty() && a[0] != '-') folder = a;
    else folder.clear(), i = argc;
  }
  if (folder.empty() || cubes < 1 || runs < 1) {
    std::fprintf(stderr, "usage: zandrel_bench [--cubes N] [--runs R] [--keep] FOLDER\n");
    return 2;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);

  BlockOptions v2;
  v2.nx = v2.ny = v2.nz = cubes;
  v2.shell_cells = 40;  // 3200 shells
  v2.pressure_on_whole_boundary = true;
  BlockOptions v1 = v2;
  v1.generation = 1;
  std::printf("block of %d^3 cubes, %d runs each, fastest counts\n", cubes, runs);
  const bool ok = bench_generation(folder, v2, runs, 3.0) && bench_generation(folder, v1, runs, 2.5);
  if (!keep) {
    for (const char* f : {"bench-v2", "bench-v1"})
      for (const char* ext : {".BINP", ".INP", ".log", ".copy"}) fs::remove(folder / (std::string(f) + ext), ec);
  }
  return ok ? 0 : 1;
}
