// Converter benchmark: writes a large V2 and V1 model of one block of
// tetrahedra and converts each with zandrel, with its default worker threads
// and on one thread (zandrel_one_thread), in interleaved rounds with cp of the
// deck, so that the machine's load falls on all three alike. It prints per
// generation the ratio of each to cp (the minimum and the median over the
// rounds, each round's ratio from the same round's cp), the peak memory
// against the model, and the goals, after a legend of what each figure is
// against and what it needs of the machine.
//
//   zandrel_bench [--cubes N] [--runs R] [--keep] FOLDER
//
// N cubes along each edge of the block (default 100: 1030305 nodes and six
// million tetrahedra); R rounds (default 5). Every output is removed before
// the run that writes it, so each run writes a new file as the real program
// would. The files go into FOLDER, which should be on a memory file system
// (the benchmark says when it is not), and are removed at the end unless
// --keep is given.

#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "block_model.h"
#include "conversion_options.h"

namespace {

namespace fs = std::filesystem;

struct Run {
  int status = -1;
  double seconds = 0;
  double cpu_seconds = 0;  // user and system time of the child
  long peak_kib = 0;       // maximum resident set size of the child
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
  const auto secs = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
  };
  r.cpu_seconds = secs(usage.ru_utime) + secs(usage.ru_stime);
  return r;
}

// Runs the program after removing `output`, the file it writes.
Run run_fresh(const std::vector<std::string>& args, const fs::path& output) {
  std::error_code ec;
  fs::remove(output, ec);
  return run(args);
}

struct Spread {
  double min = 0, median = 0;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2};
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

// What a generation is to meet on the default block (100^3 cubes): times as
// the median ratio to cp, memory in MiB.
struct Goals {
  double workers_ratio, one_thread_ratio, peak_mib;
};

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// One generation: the model, then per round zandrel, cp of its deck and
// zandrel_one_thread. False when a program failed.
bool bench_generation(const fs::path& folder, const BlockOptions& options, int rounds,
                      const Goals* goals) {
  const std::string name = options.generation == 2 ? "bench-v2" : "bench-v1";
  const fs::path model = folder / (name + ".BINP"), deck = folder / (name + ".INP");
  const fs::path log = folder / (name + ".log"), copy = folder / (name + ".copy");
  int32_t solids = 0;
  if (!write_model(model, options, solids)) {
    std::fprintf(stderr, "zandrel_bench: cannot write %s\n", model.c_str());
    return false;
  }
  std::vector<double> workers_ratio, one_ratio, cp_seconds, workers_cpu, one_cpu;
  long peak_kib = 0, one_peak_kib = 0;
  const std::vector<std::string> convert = {ZANDREL_EXE, model.string(), deck.string(),
                                            log.string()};
  std::vector<std::string> convert_one = convert;
  convert_one[0] = ZANDREL_ONE_THREAD_EXE;
  for (int r = 0; r < rounds; ++r) {
    const Run workers = run_fresh(convert, deck);
    const Run cp =
        workers.status == 0 ? run_fresh({"/bin/cp", deck.string(), copy.string()}, copy) : Run{};
    const Run one = cp.status == 0 ? run_fresh(convert_one, deck) : Run{};
    if (workers.status != 0 || cp.status != 0 || one.status != 0) {
      std::fprintf(stderr,
                   "zandrel_bench: a run on %s failed (zandrel %d, cp %d, one thread %d), see %s\n",
                   model.c_str(), workers.status, cp.status, one.status, log.c_str());
      return false;
    }
    workers_ratio.push_back(workers.seconds / cp.seconds);
    one_ratio.push_back(one.seconds / cp.seconds);
    cp_seconds.push_back(cp.seconds);
    const double cp_cpu = std::max(cp.cpu_seconds, 1e-3);  // the clock's tick on a small deck
    workers_cpu.push_back(workers.cpu_seconds / cp_cpu);
    one_cpu.push_back(one.cpu_seconds / cp_cpu);
    peak_kib = std::max(peak_kib, workers.peak_kib);
    one_peak_kib = std::max(one_peak_kib, one.peak_kib);
  }
  const double model_bytes = static_cast<double>(fs::file_size(model));
  const double deck_bytes = static_cast<double>(fs::file_size(deck));
  const Spread w = spread(workers_ratio), o = spread(one_ratio), c = spread(cp_seconds);
  std::printf(
      "%s: %d solids, model %.1f MiB, deck %.1f MiB; cp of the deck %.3f s min, %.3f s median\n",
      name.c_str(), solids, mib(model_bytes), mib(deck_bytes), c.min, c.median);
  const auto time_line = [&](const char* what, const Spread& s, const double* goal) {
    std::printf("  %-26s %.2f x cp min, %.2f x cp median", what, s.min, s.median);
    if (goal) std::printf("  (goal: median <= %.1f x) %s", *goal, verdict(s.median <= *goal));
    std::printf("\n");
  };
  time_line("zandrel, default workers", w, goals ? &goals->workers_ratio : nullptr);
  time_line("zandrel on one thread", o, goals ? &goals->one_thread_ratio : nullptr);
  // On a busy machine the processor time (user and system, all threads) is
  // the steadier figure.
  const Spread wc = spread(workers_cpu), oc = spread(one_cpu);
  std::printf(
      "  processor time against cp's: default workers %.2f x median, one thread %.2f x median\n",
      wc.median, oc.median);
  const double peak = static_cast<double>(peak_kib) * 1024.0;
  std::printf("  memory peak %.1f MiB (one thread %.1f MiB) = %.2f x model", mib(peak),
              mib(static_cast<double>(one_peak_kib) * 1024.0), peak / model_bytes);
  if (goals)
    std::printf("  (goal: <= %.0f MiB) %s", goals->peak_mib, verdict(mib(peak) <= goals->peak_mib));
  std::printf("\n");
  std::fflush(stdout);
  return true;
}

// Warns when the folder is not on a memory file system:
// there the disk's write-back makes the ratio to cp meaningless.
void check_memory_file_system(const fs::path& folder) {
  struct statfs fs_info {};
  if (statfs(folder.c_str(), &fs_info) == 0 &&
      (fs_info.f_type == TMPFS_MAGIC || fs_info.f_type == RAMFS_MAGIC))
    return;
  std::printf(
      "WARNING: %s is not on a memory file system: the disk's write-back makes the ratios to cp "
      "meaningless (use a folder in /dev/shm)\n",
      folder.c_str());
}

// What the figures are, before them.
void explain(bool with_goals) {
  std::printf(
      "  x cp: a conversion's wall time over that of cp copying its deck in the same round,\n"
      "        so 1.00 x cp takes as long as copying the deck;\n"
      "  processor time: user and system time of all threads, over cp's in the same round;\n"
      "  memory peak: the conversion's largest resident set, against the model file's size.\n"
      "  The ratios need a memory file system (FOLDER in /dev/shm) and an otherwise idle machine:\n"
      "  a disk's write-back and other programs' load make them larger.\n");
  if (with_goals)
    std::printf(
        "  goals: the medians and the peak this block is to stay within; a goal \"MISSED\" is a\n"
        "  figure above it, not an error: the exit status is 0 whenever every conversion succeeded.\n");
  else
    std::printf("  goals are given for the default block of 100^3 cubes only.\n");
}

}  // namespace

int main(int argc, char** argv) {
  int cubes = 100, runs = 5;
  bool keep = false;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--cubes" && i + 1 < argc)
      cubes = std::atoi(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else if (a == "--keep")
      keep = true;
    else if (folder.empty() && a[0] != '-')
      folder = a;
    else
      folder.clear(), i = argc;
  }
  if (folder.empty() || cubes < 1 || runs < 1) {
    std::fprintf(stderr, "usage: zandrel_bench [--cubes N] [--runs R] [--keep] FOLDER\n");
    return 2;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);

  check_memory_file_system(folder);

  BlockOptions v2;
  v2.nx = v2.ny = v2.nz = cubes;
  v2.shell_cells = 40;  // 3200 shells
  v2.pressure_on_whole_boundary = true;
  BlockOptions v1 = v2;
  v1.generation = 1;
  // The goals hold for the default block; other sizes print their figures.
  const Goals v2_goals{1.3, 2.5, 800}, v1_goals{1.3, 2.0, 470};
  const bool default_block = cubes == 100;
  std::printf(
      "block of %d^3 cubes, %d interleaved rounds of zandrel, cp, zandrel on one thread; %d workers by default\n",
      cubes, runs, worker_count(ConversionOptions{}));
  explain(default_block);
  const bool ok = bench_generation(folder, v2, runs, default_block ? &v2_goals : nullptr) &&
                  bench_generation(folder, v1, runs, default_block ? &v1_goals : nullptr);
  if (!keep) {
    for (const char* f : {"bench-v2", "bench-v1"})
      for (const char* ext : {".BINP", ".INP", ".log", ".copy"})
        fs::remove(folder / (std::string(f) + ext), ec);
  }
  return ok ? 0 : 1;
}
