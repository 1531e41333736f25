// Boundary faces of a large structured block of tetrahedra: the time of
// extract_surface against std::sort of as many 64-bit face keys and against
// the way by one sort of node sums, in the same run, the memory each call
// takes at its peak, and whether both ways give the same faces.
//
//   surface_bench [cubes per side, default 95: 6 * 95^3 = 5.1 million tetrahedra]
//
// With the argument "pressure" it times instead the pressure faces of many
// groups against those of a single group on the same mesh, for meshes and
// lists made to be hard for the index (hubs that many faces share, nodes
// listed twice or three times). "pressure-models FOLDER MB" writes the same
// shapes, each in a V2 model file of about MB megabytes, for timing the
// program itself on them.

#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "model_file/builder.h"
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
      std::copy_n(b.conn.begin() + 4 * static_cast<std::ptrdiff_t>(order[e]), 4,
                  conn.begin() + 4 * e);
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
  FaceKeys keys;
  keys.sums.reserve(b.conn.size());
  keys.triples.reserve(b.conn.size());
  for (std::size_t e = 0; e < b.conn.size(); e += 4)
    for (const auto& c : kFaceCorners) {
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

using Extraction = int32_t (*)(int32_t, int32_t, const int32_t*, const uint8_t*, int32_t*,
                               std::unique_ptr<int32_t[]>*, std::unique_ptr<int32_t[]>*);

struct Faces {
  int32_t count = 0;
  std::unique_ptr<int32_t[]> elements, nodes;

  bool operator==(const Faces& o) const {
    return count == o.count &&
           std::equal(elements.get(), elements.get() + count, o.elements.get()) &&
           std::equal(nodes.get(), nodes.get() + 3 * std::size_t(count), o.nodes.get());
  }
};

struct Timed {
  double best = 1e30;
  long peak_kib = 0;
};

// One call, timed, with the growth of the resident set over its start.
Faces extract(Extraction way, const Block& b, Timed& timed) {
  reset_peak();
  const long base_kib = status_kib("VmRSS");
  Faces f;
  const auto start = std::chrono::steady_clock::now();
  if (way(b.node_count, int32_t(b.conn.size() / 4), b.conn.data(), nullptr, &f.count, &f.elements,
          &f.nodes) != 1) {
    std::fprintf(stderr, "extraction failed\n");
    std::exit(1);
  }
  timed.best = std::min(timed.best, seconds_since(start));
  timed.peak_kib = std::max(timed.peak_kib, status_kib("VmHWM") - base_kib);
  return f;
}

// Returns whether both ways gave the same, right faces.
bool run(int32_t n, bool shuffled) {
  const Block b = make_block(n, shuffled);
  const int32_t elements = static_cast<int32_t>(b.conn.size() / 4);
  const FaceKeys keys = face_keys(b);

  // Rounds alternate the four timings so that a change in the machine's load
  // touches all of them alike.
  const int rounds = 3;
  Timed by_node, by_sum;
  double best_sums = 1e30, best_triples = 1e30;
  int32_t faces = 0;
  bool same = true;
  for (int r = 0; r < rounds; ++r) {
    const Faces mine = extract(extract_surface, b, by_node);
    const Faces reference = extract(extract_surface_by_node_sum, b, by_sum);
    same = same && mine == reference;
    faces = mine.count;
    best_sums = std::min(best_sums, time_sort(keys.sums));
    best_triples = std::min(best_triples, time_sort(keys.triples));
  }
  const long expected_faces = 4L * 3 * n * n;
  const double ratio = by_node.best / best_sums;
  std::printf("%s block, %d tetrahedra, %d boundary faces%s\n",
              shuffled ? "shuffled" : "grid-ordered", elements, faces,
              faces == expected_faces ? "" : " (WRONG COUNT)");
  std::printf("  extract_surface %.3f s (best of %d); std::sort of %d 64-bit keys:\n", by_node.best,
              rounds, 4 * elements);
  std::printf("    node sum and face number %.3f s: ratio %.2f\n", best_sums, ratio);
  std::printf("    packed node triple       %.3f s: ratio %.2f\n", best_triples,
              by_node.best / best_triples);
  std::printf(
      "  one sort of node sums     %.3f s: ratio %.2f; the same faces in the same order: %s\n",
      by_sum.best, by_node.best / by_sum.best, same ? "yes" : "NO");
  std::printf("  peak memory of the call %.1f MiB = %.1f bytes per element (by node sums %.1f)\n",
              by_node.peak_kib / 1024.0, by_node.peak_kib * 1024.0 / elements,
              by_sum.peak_kib * 1024.0 / elements);
  std::printf("  goal: at most 0.50 x std::sort of the node-sum keys: %s\n",
              ratio <= 0.5 ? "met" : "MISSED");
  return same && faces == expected_faces;
}

// --- Pressure faces of many groups -------------------------------------------
//
// What the V2 deck writer does for its pressure groups: the boundary faces,
// their node index, and the faces of every group. Each shape is timed with all
// its groups and with its first group alone, in alternating rounds; the ratio
// shows how little the number of groups adds.

struct PressureShape {
  std::string name;
  int32_t node_count = 0;
  std::vector<int32_t> conn;
  std::vector<std::vector<int32_t>> groups;
  int64_t expected_selected = 0;  // over all groups
};

// Tetrahedra that share no node; one-node groups (nothing selected).
PressureShape separate_tetrahedra(int32_t tetrahedra, int32_t groups) {
  PressureShape s;
  s.name = "separate tetrahedra, one-node groups";
  s.node_count = 4 * tetrahedra;
  s.conn.resize(static_cast<std::size_t>(s.node_count));
  std::iota(s.conn.begin(), s.conn.end(), 0);
  for (int32_t g = 0; g < groups; ++g) s.groups.push_back({4 * ((10 * g) % tetrahedra) + g % 4});
  return s;
}

// Tetrahedra that all share node 0 (three of the four faces of each hold it);
// every group lists node 0 `hub_entries` times and one node of its own
// tetrahedron once. With node 0 twice, the two faces through both are chosen.
PressureShape star(int32_t tetrahedra, int32_t groups, int hub_entries) {
  PressureShape s;
  s.name =
      hub_entries == 1 ? "star, groups: hub once, one node" : "star, groups: hub twice, one node";
  s.node_count = 1 + 3 * tetrahedra;
  for (int32_t e = 0; e < tetrahedra; ++e)
    s.conn.insert(s.conn.end(), {1 + 3 * e, 2 + 3 * e, 3 + 3 * e, 0});
  for (int32_t g = 0; g < groups; ++g) {
    std::vector<int32_t> list(static_cast<std::size_t>(hub_entries), 0);
    list.push_back(1 + 3 * ((10 * g) % tetrahedra));
    s.groups.push_back(list);
  }
  s.expected_selected = hub_entries >= 2 ? 2 * int64_t{groups} : 0;
  return s;
}

// Tetrahedra (0, 1, a, b), a and b their own: the hubs 0 and 1 share two
// faces of each, and each is in three. The groups list hub 0 twice (nothing
// selected), hub 0 once and a leaf a twice (the two faces of 0 and a), or
// hub 0 three times (its every face).
enum class HubGroups { kHubTwice, kHubOnceLeafTwice, kHubThrice };

PressureShape two_hubs(int32_t tetrahedra, int32_t groups, HubGroups kind) {
  PressureShape s;
  s.name = kind == HubGroups::kHubTwice           ? "two hubs, groups: hub twice"
           : kind == HubGroups::kHubOnceLeafTwice ? "two hubs, groups: hub once, a leaf twice"
                                                  : "two hubs, groups: hub three times";
  s.node_count = 2 + 2 * tetrahedra;
  for (int32_t e = 0; e < tetrahedra; ++e)
    s.conn.insert(s.conn.end(), {0, 1, 2 + 2 * e, 3 + 2 * e});
  for (int32_t g = 0; g < groups; ++g) {
    const int32_t leaf = 2 + 2 * static_cast<int32_t>((int64_t{g} * 7919) % tetrahedra);
    switch (kind) {
      case HubGroups::kHubTwice: s.groups.push_back({0, 0}); break;
      case HubGroups::kHubOnceLeafTwice: s.groups.push_back({leaf, 0, leaf}); break;
      case HubGroups::kHubThrice: s.groups.push_back({0, 0, 0}); break;
    }
  }
  s.expected_selected = kind == HubGroups::kHubTwice           ? 0
                        : kind == HubGroups::kHubOnceLeafTwice ? 2 * int64_t{groups}
                                                               : 3 * int64_t{tetrahedra} * groups;
  return s;
}

// Tetrahedra (x, y, z, w) for x, y, z of three sets of `side` nodes, w their
// own: every face (x, y, z) is a boundary face. The groups list the first two
// sets once each and select nothing, yet every pair of listed nodes shares
// `side` faces whose third node might have been listed: the costliest shape
// known for the index, about a face per tetrahedron for every group.
PressureShape three_sets(int32_t side, int32_t groups) {
  PressureShape s;
  s.name = "three sets of nodes, groups: two sets once";
  s.node_count = 3 * side + side * side * side;
  int32_t w = 3 * side;
  for (int32_t x = 0; x < side; ++x)
    for (int32_t y = side; y < 2 * side; ++y)
      for (int32_t z = 2 * side; z < 3 * side; ++z) s.conn.insert(s.conn.end(), {x, y, z, w++});
  std::vector<int32_t> list(static_cast<std::size_t>(2 * side));
  std::iota(list.begin(), list.end(), 0);
  s.groups.assign(static_cast<std::size_t>(groups), list);
  return s;
}

// The shapes, each in about `bytes` of model file: half for the mesh, half
// for the groups (a few groups for hub three times, whose deck grows with
// them). A tetrahedron takes 72 bytes and a node 12, a pressure group 16 and
// 4 a listed node.
std::vector<PressureShape> shapes_of_size(double bytes) {
  const auto count = [](double b, double each) {
    return std::max<int32_t>(1, static_cast<int32_t>(b / each));
  };
  const double half = bytes / 2;
  std::vector<PressureShape> shapes;
  shapes.push_back(two_hubs(count(half, 96), count(half, 24), HubGroups::kHubTwice));
  shapes.push_back(two_hubs(count(half, 96), count(half, 28), HubGroups::kHubOnceLeafTwice));
  shapes.push_back(two_hubs(count(bytes, 96), 4, HubGroups::kHubThrice));
  shapes.push_back(star(count(half, 108), count(half, 28), 2));
  const int32_t side = static_cast<int32_t>(std::cbrt(half / 84));
  shapes.push_back(three_sets(side, count(half, 16 + 8.0 * side)));
  return shapes;
}

struct PressureTiming {
  double total = 0, index = 0, selection = 0;
  int64_t selected = 0;
  int32_t faces = 0;
  long index_kib = 0, index_peak_kib = 0;  // resident after building it, and at the peak
};

PressureTiming time_pressure_faces(const PressureShape& s, std::size_t group_count) {
  PressureTiming t;
  const auto start = std::chrono::steady_clock::now();
  int32_t faces = 0;
  std::unique_ptr<int32_t[]> face_elements, face_nodes;
  BoundaryFaceIndex index;
  bool made = extract_surface(s.node_count, static_cast<int32_t>(s.conn.size() / 4), s.conn.data(),
                              nullptr, &faces, &face_elements, &face_nodes) == 1;
  reset_peak();
  const long base_kib = status_kib("VmRSS");
  const auto indexing = std::chrono::steady_clock::now();
  made = made && index.build(s.node_count, faces, face_nodes.get());
  t.index = seconds_since(indexing);
  t.index_kib = status_kib("VmRSS") - base_kib;
  t.index_peak_kib = status_kib("VmHWM") - base_kib;
  t.faces = faces;
  if (!made) {
    std::fprintf(stderr, "boundary faces failed\n");
    std::exit(1);
  }
  std::vector<int32_t> selection(static_cast<std::size_t>(faces));
  const auto selecting = std::chrono::steady_clock::now();
  for (std::size_t g = 0; g < group_count; ++g)
    t.selected += index.select(static_cast<int32_t>(s.groups[g].size()), s.groups[g].data(),
                               selection.data());
  t.selection = seconds_since(selecting);
  t.total = seconds_since(start);
  return t;
}

void run_pressure_shape(const PressureShape& s) {
  const int rounds = 3;
  PressureTiming best_one{1e30, 1e30, 1e30}, best_many{1e30, 1e30, 1e30};
  int64_t selected = 0;
  for (int r = 0; r < rounds; ++r) {
    const PressureTiming one = time_pressure_faces(s, 1);
    const PressureTiming many = time_pressure_faces(s, s.groups.size());
    best_one.total = std::min(best_one.total, one.total);
    best_one.selection = std::min(best_one.selection, one.selection);
    best_many.total = std::min(best_many.total, many.total);
    best_many.index = std::min({best_many.index, one.index, many.index});
    best_many.selection = std::min(best_many.selection, many.selection);
    selected = many.selected;
    best_many.faces = many.faces;
    best_many.index_kib = many.index_kib;
    best_many.index_peak_kib = many.index_peak_kib;
  }
  std::printf("%s\n", s.name.c_str());
  std::printf(
      "  faces, index and selection: %zu groups %.3f s, 1 group %.3f s: ratio %.2f (best of %d)\n",
      s.groups.size(), best_many.total, best_one.total, best_many.total / best_one.total, rounds);
  std::printf(
      "  of which the node index %.3f s, the selection of the groups %.4f s (%.2f us a group),\n"
      "  %lld faces selected%s\n",
      best_many.index, best_many.selection,
      1e6 * best_many.selection / static_cast<double>(s.groups.size()),
      static_cast<long long>(selected), selected == s.expected_selected ? "" : " (WRONG COUNT)");
  const double per_face = 1024.0 / std::max(best_many.faces, 1);
  std::printf("  %d boundary faces; the index %.1f bytes a face, %.1f at its peak while built\n",
              best_many.faces, best_many.index_kib * per_face, best_many.index_peak_kib * per_face);
}

void run_pressure_groups() {
  // Large blocks straight from the system and back, so that the resident set
  // shows what the index holds.
  mallopt(M_MMAP_THRESHOLD, 1 << 16);
  constexpr int32_t kTetrahedra = 1000000, kGroups = 100000;
  run_pressure_shape(separate_tetrahedra(kTetrahedra, kGroups));
  run_pressure_shape(star(kTetrahedra, kGroups, 1));
  run_pressure_shape(star(kTetrahedra, kGroups, 2));
  run_pressure_shape(two_hubs(kTetrahedra, kGroups, HubGroups::kHubTwice));
  run_pressure_shape(two_hubs(kTetrahedra, kGroups, HubGroups::kHubOnceLeafTwice));
  run_pressure_shape(two_hubs(kTetrahedra, 10, HubGroups::kHubThrice));
  run_pressure_shape(three_sets(40, 1000));
}

// The model file of a shape: a V2 model of its solids, one pressure group
// per list.
model_file::ModelFile model_of(const PressureShape& s) {
  model_file::ModelFile m;
  m.solver_type = 1;
  m.nodeXyz.assign(3 * static_cast<std::size_t>(s.node_count), 0.0f);
  const std::size_t solids = s.conn.size() / 4;
  m.solidConn = s.conn;
  m.solidAttr1.assign(solids, 1);
  m.solidAttr2.assign(solids, 0);
  for (auto& extra : m.solidExtra) extra.assign(solids, Cell{});
  for (const auto& list : s.groups) {
    model_file::LoadGroupRecord g;
    g.kind = 2;
    g.itemNodes = list;
    g.pressure = 1.0f;
    m.loadGroups.push_back(std::move(g));
  }
  return m;
}

// Writes each shape of about `megabytes` as FOLDER/pressure-N.BINP and names it.
int write_pressure_models(const std::string& folder, double megabytes) {
  int n = 0;
  for (const PressureShape& s : shapes_of_size(megabytes * 1e6)) {
    const std::string name = folder + "/pressure-" + std::to_string(++n) + ".BINP";
    std::error_code error;
    const auto bytes = model_file::write_binp_file(model_of(s), name, 1)
                           ? std::filesystem::file_size(name, error)
                           : 0;
    if (bytes == 0 || error) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
    std::printf("%s: %s, %zu groups, %.1f MB, %lld faces selected\n", name.c_str(), s.name.c_str(),
                s.groups.size(), static_cast<double>(bytes) / 1e6,
                static_cast<long long>(s.expected_selected));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "pressure") {
    run_pressure_groups();
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "pressure-models")
    return write_pressure_models(argv[2], std::atof(argv[3]));
  const int32_t n = argc > 1 ? std::atoi(argv[1]) : 95;
  if (n < 1 || n > 127) {
    std::fprintf(stderr, "cubes per side: 1 to 127\n");
    return 2;
  }
  const bool grid = run(n, false);
  const bool shuffled = run(n, true);
  return grid && shuffled ? 0 : 1;
}
