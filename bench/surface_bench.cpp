// Boundary faces of a large structured block of tetrahedra: the time of
// extract_surface against std::sort of as many 64-bit face keys in the same
// run, and the memory the call takes at its peak.
//
//   surface_bench [cubes per side, default 95: 6 * 95^3 = 5.1 million tetrahedra]

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "surface.h"

namespace {

struct Block {
  int32_t node_count = 0;
  std::vector<int32_t> conn;
};

// n^3 cubes, six tetrahedra around each main diagonal. With `shuffled` the
// node numbers and the element order are random, as in a mesh from a
// general-purpose mesher; otherwise both follow the grid.
Block make_block(int32_t n, bool shuffled) {
  Block b;
  const int32_t p = n + 1;
  b.node_count = p * p * p;
  std::vector<int32_t> renumber(b.node_count);
  std::iota(renumber.begin(), renumber.end(), 0);
  std::mt19937_64 rng(7);
  if (shuffled) std::shuffle(renumber.begin(), renumber.end(), rng);
  const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  b.conn.reserve(static_cast<std::size_t>(24) * n * n * n);
  for (int32_t k = 0; k < n; ++k)
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i)
        for (const auto& order : axes) {
          int32_t at[3] = {i, j, k};
          b.conn.push_back(renumber[at[0] + p * (at[1] + p * at[2])]);
          for (int step = 0; step < 3; ++step) {
            ++at[order[step]];
            b.conn.push_back(renumber[at[0] + p * (at[1] + p * at[2])]);
          }
        }
  if (shuffled) {
    std::vector<int32_t> order(b.conn.size() / 4);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int32_t> conn(b.conn.size());
    for (std::size_t e = 0; e < order.size(); ++e)
      std::copy_n(b.conn.begin() + 4 * static_cast<std::ptrdiff_t>(order[e]), 4, conn.begin() + 4 * e);
    b.conn = std::move(conn);
  }
  return b;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Two sets of 64-bit keys, one per face, for std::sort to be timed on: the
// extraction's own key (the node sum) above the face number, and the sorted
// node triple packed 21 bits a node. The triples of a grid-ordered block come
// almost in order, which std::sort is quick at.
struct FaceKeys {
  std::vector<uint64_t> sums, triples;
};

FaceKeys face_keys(const Block& b) {
  static const int corners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};
  FaceKeys keys;
  keys.sums.reserve(b.conn.size());
  keys.triples.reserve(b.conn.size());
  for (std::size_t e = 0; e < b.conn.size(); e += 4)
    for (const auto& c : corners) {
      std::array<uint64_t, 3> t = {uint64_t(b.conn[e + c[0]]), uint64_t(b.conn[e + c[1]]),
                                   uint64_t(b.conn[e + c[2]])};
      keys.sums.push_back((t[0] + t[1] + t[2]) << 32 | keys.sums.size());
      std::sort(t.begin(), t.end());
      keys.triples.push_back(t[0] << 42 | t[1] << 21 | t[2]);
    }
  return keys;
}

double time_sort(const std::vector<uint64_t>& keys) {
  std::vector<uint64_t> copy = keys;
  const auto start = std::chrono::steady_clock::now();
  std::sort(copy.begin(), copy.end());
  return seconds_since(start);
}

long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string name = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(name, 0) == 0) return std::strtol(line.c_str() + name.size(), nullptr, 10);
  return -1;
}

// Starts a new high-water mark of the resident set at its current size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void run(int32_t n, bool shuffled) {
  const Block b = make_block(n, shuffled);
  const int32_t elements = static_cast<int32_t>(b.conn.size() / 4);
  const FaceKeys keys = face_keys(b);

  // Rounds alternate the three timings so that a change in the machine's load
  // touches all of them alike.
  const int rounds = 3;
  double best_surface = 1e30, best_sums = 1e30, best_triples = 1e30;
  long peak_kib = 0;
  int32_t faces = 0;
  for (int r = 0; r < rounds; ++r) {
    reset_peak();
    const long base_kib = status_kib("VmRSS");
    std::unique_ptr<int32_t[]> face_elements, face_nodes;
    auto start = std::chrono::steady_clock::now();
    if (extract_surface(b.node_count, elements, b.conn.data(), nullptr, &faces, &face_elements, &face_nodes) != 1) {
      std::fprintf(stderr, "extract_surface failed\n");
      std::exit(1);
    }
    best_surface = std::min(best_surface, seconds_since(start));
    peak_kib = std::max(peak_kib, status_kib("VmHWM") - base_kib);
    face_elements.reset();
    face_nodes.reset();

    best_sums = std::min(best_sums, time_sort(keys.sums));
    best_triples = std::min(best_triples, time_sort(keys.triples));
  }
  const long expected_faces = 4L * 3 * n * n;
  std::printf("%s block, %d tetrahedra, %d boundary faces%s\n", shuffled ? "shuffled" : "grid-ordered", elements,
              faces, faces == expected_faces ? "" : " (WRONG COUNT)");
  std::printf("  extract_surface %.3f s (best of %d); std::sort of %d 64-bit keys:\n", best_surface, rounds,
              4 * elements);
  std::printf("    node sum and face number %.3f s: ratio %.2f\n", best_sums, best_surface / best_sums);
  std::printf("    packed node triple       %.3f s: ratio %.2f\n", best_triples, best_surface / best_triples);
  std::printf("  peak memory of the call %.1f MiB = %.1f bytes per element\n", peak_kib / 1024.0,
              peak_kib * 1024.0 / elements);
}

}  // namespace

int main(int argc, char** argv) {
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 95;
  if (n < 1 || n > 127) {
    std::fprintf(stderr, "cubes per side: 1 to 127\n");
    return 2;
  }
  run(n, false);
  run(n, true);
  return 0;
}
