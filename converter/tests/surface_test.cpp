// Boundary faces of tetrahedral meshes, and the key sort with its exact order
// of equal keys.

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <numeric>
#include <random>
#include <unordered_map>
#include <vector>

#include "surface.h"

// Array allocations of this test program can be made to fail: while
// `g_fail_countdown` is 0 or more, it counts down at each nothrow array
// allocation and that allocation fails when it reaches zero. All array forms go
// to malloc and free so that they stay paired.
namespace {
long g_fail_countdown = -1;
long g_nothrow_allocations = 0;
}  // namespace

void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  ++g_nothrow_allocations;
  if (g_fail_countdown >= 0 && g_fail_countdown-- == 0) return nullptr;
  return std::malloc(size ? size : 1);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

struct Face {
  int32_t element, a, b, c;
  bool operator==(const Face&) const = default;
};

void PrintTo(const Face& f, std::ostream* os) {
  *os << "{" << f.element << ": " << f.a << " " << f.b << " " << f.c << "}";
}

struct Surface {
  int32_t result = 0;
  std::vector<Face> faces;
  bool arrays_absent = false;
};

using Extraction = decltype(&extract_surface);

Surface extract(int32_t node_count, const std::vector<int32_t>& conn,
                const std::vector<uint8_t>* selection = nullptr, Extraction way = extract_surface) {
  Surface s;
  int32_t count = -7;
  auto elements = std::make_unique<int32_t[]>(1);  // stale values must be dropped
  auto nodes = std::make_unique<int32_t[]>(3);
  s.result = way(node_count, static_cast<int32_t>(conn.size() / 4), conn.data(),
                 selection ? selection->data() : nullptr, &count, &elements, &nodes);
  for (int32_t i = 0; i < count; ++i)
    s.faces.push_back({elements[i], nodes[3 * i], nodes[3 * i + 1], nodes[3 * i + 2]});
  s.arrays_absent = count == 0 && !elements && !nodes;
  return s;
}

// --- extract_surface on small meshes -----------------------------------------

struct MeshCase {
  const char* name;
  std::vector<int32_t> conn;
  std::vector<uint8_t> selection;  // empty: no selection given
  std::vector<Face> boundary;
};

const MeshCase kMeshes[] = {
    {"one tetrahedron", {0, 1, 2, 3}, {}, {{0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 3, 1}, {0, 1, 3, 2}}},
    {"two sharing 1 2 3",
     {0, 1, 2, 3, 1, 2, 3, 4},
     {},
     {{0, 0, 1, 2}, {0, 0, 2, 3}, {0, 0, 3, 1}, {1, 1, 3, 4}, {1, 1, 4, 2}, {1, 2, 4, 3}}},
    // (1,2,6) and (1,3,5) share key 9, (2,0,6) and (3,0,5) key 8: all stay
    {"equal keys, other nodes",
     {1, 2, 6, 0, 1, 3, 5, 0},
     {},
     {{0, 1, 2, 6},
      {0, 1, 6, 0},
      {0, 1, 0, 2},
      {0, 2, 0, 6},
      {1, 1, 3, 5},
      {1, 1, 5, 0},
      {1, 1, 0, 3},
      {1, 3, 0, 5}}},
    // the shared face is listed in the left-out element's neighbour, by its full index
    {"second of two selected",
     {0, 1, 2, 3, 1, 2, 3, 4},
     {0, 1},
     {{1, 1, 2, 3}, {1, 1, 3, 4}, {1, 1, 4, 2}, {1, 2, 4, 3}}},
    {"first of three selected, nonzero bytes other than 1",
     {9, 9, 9, 9, 0, 1, 2, 3, 1, 2, 3, 4},
     {0, 0xff, 0},
     {{1, 0, 1, 2}, {1, 0, 2, 3}, {1, 0, 3, 1}, {1, 1, 3, 2}}},
    {"face shared by three",
     {0, 1, 2, 3, 1, 2, 3, 4, 3, 2, 1, 5},
     {},
     {{0, 0, 1, 2},
      {0, 0, 2, 3},
      {0, 0, 3, 1},
      {1, 1, 3, 4},
      {1, 1, 4, 2},
      {1, 2, 4, 3},
      {2, 3, 1, 5},
      {2, 3, 5, 2},
      {2, 2, 5, 1}}},
    // faces 1 (0,1,2) and 3 (0,2,1) of one element are the same triangle
    {"repeated node", {0, 0, 1, 2}, {}, {{0, 0, 0, 1}, {0, 0, 2, 0}}},
    {"every face shared", {0, 1, 2, 3, 0, 1, 2, 3}, {}, {}},
    // the key sum wraps; the triples still decide
    {"node numbers at the int32 limit",
     {kMax - 4, kMax - 3, kMax - 2, kMax - 1, kMax - 3, kMax - 2, kMax - 1, kMax},
     {},
     {{0, kMax - 4, kMax - 3, kMax - 2},
      {0, kMax - 4, kMax - 2, kMax - 1},
      {0, kMax - 4, kMax - 1, kMax - 3},
      {1, kMax - 3, kMax - 1, kMax},
      {1, kMax - 3, kMax, kMax - 2},
      {1, kMax - 2, kMax, kMax - 1}}},
};

TEST(ExtractSurface, SmallMeshes) {
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(c.name);
    const Surface s = extract(5, c.conn, c.selection.empty() ? nullptr : &c.selection);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.faces, c.boundary);
    if (c.boundary.empty()) {
      EXPECT_TRUE(s.arrays_absent);
    }
  }
}

TEST(ExtractSurface, EmptyInputsAndRefusals) {
  const std::vector<int32_t> tet = {0, 1, 2, 3};
  const std::vector<uint8_t> none = {0};
  struct Row {
    const char* name;
    int32_t node_count;
    std::vector<int32_t> conn;
    const std::vector<uint8_t>* selection;
    int32_t result;
  };
  const Row rows[] = {
      {"no nodes", 0, tet, nullptr, 1},
      {"negative node count", -1, tet, nullptr, 1},
      {"no elements", 4, {}, nullptr, 1},
      {"nothing selected", 4, tet, &none, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const Surface s = extract(r.node_count, r.conn, r.selection);
    EXPECT_EQ(s.result, r.result);
    EXPECT_TRUE(s.arrays_absent);
  }
}

// 4m faces must be an int32; the refusal comes before the connectivity is read
// or anything is allocated (the array passed holds one element only).
TEST(ExtractSurface, RefusesFaceCountBeyondInt32) {
  const int32_t conn[4] = {0, 1, 2, 3};
  for (int32_t elements : {kMax / 4 + 1, kMax}) {
    int32_t count = 5;
    std::unique_ptr<int32_t[]> fe, fn;
    const long before = g_nothrow_allocations;
    EXPECT_EQ(extract_surface(4, elements, conn, nullptr, &count, &fe, &fn), -1);
    EXPECT_EQ(g_nothrow_allocations, before);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(fe);
    EXPECT_FALSE(fn);
  }
}

// Every allocation of a call, made to fail in turn: -1, no faces, nothing leaked
// (the sanitizer build checks leaks).
TEST(ExtractSurface, EveryAllocationFailureIsAFailure) {
  const std::vector<int32_t> conn = {0, 1, 2, 3, 1, 2, 3, 4};
  const std::vector<uint8_t> both = {1, 1};
  for (const std::vector<uint8_t>* selection :
       {static_cast<const std::vector<uint8_t>*>(nullptr), &both}) {
    long k = 0;
    for (;; ++k) {
      g_fail_countdown = k;
      const Surface s = extract(5, conn, selection);
      const bool failed_one = g_fail_countdown < 0;
      g_fail_countdown = -1;
      if (!failed_one) {
        EXPECT_EQ(s.result, 1);
        EXPECT_EQ(s.faces.size(), 6u);
        break;
      }
      SCOPED_TRACE(k);
      EXPECT_EQ(s.result, -1);
      EXPECT_TRUE(s.arrays_absent);
    }
    EXPECT_GE(k, 5);  // three working arrays, two results
  }
}

// --- sort_face_keys and quicksort_keys ---------------------------------------

struct Pairs {
  std::vector<int32_t> keys, carried;
  bool operator==(const Pairs&) const = default;
};

void PrintTo(const Pairs& p, std::ostream* os) {
  for (std::size_t i = 0; i < p.keys.size(); ++i) *os << " " << p.keys[i] << "/" << p.carried[i];
}

// The same partition, recursing into the left part and looping over the right:
// the order of equal keys must come out identical.
void reference_quicksort(int32_t* k, int32_t* v, int32_t first, int32_t last) {
  for (;;) {
    const int32_t pivot = k[(first + last) / 2];
    int32_t i = first, j = last;
    do {
      while (k[i] < pivot && i < last) ++i;
      while (pivot < k[j] && j > first) --j;
      if (i > j) break;
      std::swap(k[i], k[j]);
      std::swap(v[i], v[j]);
      ++i;
      --j;
    } while (i <= j);
    if (first < j) reference_quicksort(k, v, first, j);
    if (i >= last) return;
    first = i;
  }
}

Pairs reference_sort_face_keys(Pairs p) {
  const int32_t n = static_cast<int32_t>(p.keys.size());
  const int32_t h = std::max<int32_t>((n - 1) / 2, 1);
  Pairs front{{p.keys.begin(), p.keys.begin() + h}, {p.carried.begin(), p.carried.begin() + h}};
  reference_quicksort(front.keys.data(), front.carried.data(), 0, h - 1);
  reference_quicksort(p.keys.data(), p.carried.data(), h, n - 1);
  Pairs out;
  int32_t a = h, b = 0;
  while (a < n || b < h) {
    const bool take_rest = b == h || (a < n && p.keys[a] < front.keys[b]);
    out.keys.push_back(take_rest ? p.keys[a] : front.keys[b]);
    out.carried.push_back(take_rest ? p.carried[a++] : front.carried[b++]);
  }
  return out;
}

Pairs sorted(Pairs p) {
  EXPECT_EQ(sort_face_keys(p.keys.data(), p.carried.data(), static_cast<int32_t>(p.keys.size())),
            1);
  return p;
}

TEST(SortFaceKeys, FrontPairGoesFirstOnEqualKeys) {
  struct Row {
    Pairs in, out;
  };
  const Row rows[] = {
      // the front part is the first pair only; its 3 goes before the other 3
      {{{3, 1, 3, 2}, {10, 11, 12, 13}}, {{1, 2, 3, 3}, {11, 13, 10, 12}}},
      {{{2, 1}, {20, 21}}, {{1, 2}, {21, 20}}},
      {{{1, 1}, {20, 21}}, {{1, 1}, {20, 21}}},
      // the quicksort of the rest exchanges its two equal keys
      {{{7, 7, 7}, {1, 2, 3}}, {{7, 7, 7}, {1, 3, 2}}},
      {{{5, -1, 5, 0, 5}, {1, 2, 3, 4, 5}}, {{-1, 0, 5, 5, 5}, {2, 4, 1, 5, 3}}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(sorted(r.in), r.out);
    EXPECT_EQ(reference_sort_face_keys(r.in), r.out);
  }
}

// Random pairs with many equal keys come out exactly as by the plain
// left-recursive form; the keys ascend and the pairs stay together.
TEST(SortFaceKeys, SameOrderAsLeftRecursiveForm) {
  std::mt19937 rng(12345);
  for (int32_t n : {2, 3, 4, 5, 7, 16, 33, 100, 127, 128, 129, 130, 191, 257, 1000, 20000}) {
    for (int32_t distinct : {1, 3, n / 4 + 1, 1 << 30}) {
      std::uniform_int_distribution<int32_t> key(-distinct, distinct);
      Pairs p;
      for (int32_t i = 0; i < n; ++i) {
        p.keys.push_back(key(rng));
        p.carried.push_back(i);
      }
      const Pairs out = sorted(p);
      ASSERT_EQ(out, reference_sort_face_keys(p)) << n << " " << distinct;
      EXPECT_TRUE(std::is_sorted(out.keys.begin(), out.keys.end()));
      for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out.keys[i], p.keys[out.carried[i]]);

      Pairs q = p;
      quicksort_keys(q.keys.data(), q.carried.data(), 0, n - 1);
      Pairs r = p;
      reference_quicksort(r.keys.data(), r.carried.data(), 0, n - 1);
      ASSERT_EQ(q, r) << n << " " << distinct;
    }
  }
}

TEST(SortFaceKeys, NoScratchMemoryLeavesArraysUnchanged) {
  const Pairs in{{4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}};
  for (long k : {0, 1}) {
    Pairs p = in;
    g_fail_countdown = k;
    EXPECT_EQ(sort_face_keys(p.keys.data(), p.carried.data(), 5), -1);
    g_fail_countdown = -1;
    EXPECT_EQ(p, in);
  }
}

TEST(QuicksortKeys, SortsInclusiveRangeOnly) {
  Pairs p{{9, 5, 4, 3, 0}, {0, 1, 2, 3, 4}};
  quicksort_keys(p.keys.data(), p.carried.data(), 1, 3);
  EXPECT_EQ(p, (Pairs{{9, 3, 4, 5, 0}, {0, 3, 2, 1, 4}}));
  quicksort_keys(p.keys.data(), p.carried.data(), 2, 2);
  EXPECT_EQ(p, (Pairs{{9, 3, 4, 5, 0}, {0, 3, 2, 1, 4}}));
}

// Keys arranged so that the middle key is the largest of every range: the
// partition then leaves a left part of all but one key each time, which a
// recursion into the left part would follow n levels deep.
std::vector<int32_t> middle_is_largest(int32_t n) {
  std::vector<int32_t> keys(n), at(n);
  std::iota(at.begin(), at.end(), 0);  // which original position stands where
  for (int32_t last = n - 1; last > 0; --last) {
    keys[at[last / 2]] = last;
    std::swap(at[last / 2], at[last]);
  }
  keys[at[0]] = 0;
  return keys;
}

struct SortJob {
  Pairs* pairs;
};

void* run_sort(void* arg) {
  Pairs& p = *static_cast<SortJob*>(arg)->pairs;
  quicksort_keys(p.keys.data(), p.carried.data(), 0, static_cast<int32_t>(p.keys.size()) - 1);
  return nullptr;
}

// Sorts on a thread with a small stack; a recursion as deep as the key count
// would overflow it.
void sort_on_small_stack(Pairs& p) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  SortJob job{&p};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, run_sort, &job), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}

TEST(QuicksortKeys, AdversarialOrdersStayShallow) {
  const int32_t n = 12000;
  struct Row {
    const char* name;
    std::vector<int32_t> keys;
  };
  const Row rows[] = {
      {"middle key always the largest", middle_is_largest(n)},
      {"all keys equal", std::vector<int32_t>(n, 42)},
      {"descending",
       [] {
         std::vector<int32_t> k(n);
         std::iota(k.rbegin(), k.rend(), 0);
         return k;
       }()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Pairs p{r.keys, std::vector<int32_t>(n)};
    std::iota(p.carried.begin(), p.carried.end(), 0);
    Pairs expected = p;
    sort_on_small_stack(p);
    ASSERT_TRUE(std::is_sorted(p.keys.begin(), p.keys.end()));
    // on the main thread's stack the left-recursive form has room enough
    reference_quicksort(expected.keys.data(), expected.carried.data(), 0, n - 1);
    EXPECT_EQ(p, expected);
  }
}

// --- generated blocks --------------------------------------------------------

// A block of nx * ny * nz cubes, each split into the six tetrahedra around its
// main diagonal; the split is the same in every cube, so neighbours share whole
// faces. Node and element numbers are shuffled, and so are the corners within
// each element.
struct Block {
  int32_t node_count;
  std::vector<int32_t> conn;
};

Block make_block(int32_t nx, int32_t ny, int32_t nz, std::mt19937& rng) {
  Block b;
  b.node_count = (nx + 1) * (ny + 1) * (nz + 1);
  std::vector<int32_t> renumber(b.node_count);
  std::iota(renumber.begin(), renumber.end(), 0);
  std::shuffle(renumber.begin(), renumber.end(), rng);
  auto node = [&](int32_t i, int32_t j, int32_t k) {
    return renumber[i + (nx + 1) * (j + (ny + 1) * k)];
  };

  std::vector<std::array<int32_t, 4>> tets;
  const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (int32_t k = 0; k < nz; ++k)
    for (int32_t j = 0; j < ny; ++j)
      for (int32_t i = 0; i < nx; ++i)
        for (const auto& order : axes) {
          int32_t at[3] = {i, j, k};
          std::array<int32_t, 4> t;
          t[0] = node(at[0], at[1], at[2]);
          for (int step = 0; step < 3; ++step) {
            ++at[order[step]];
            t[step + 1] = node(at[0], at[1], at[2]);
          }
          std::shuffle(t.begin(), t.end(), rng);
          tets.push_back(t);
        }
  std::shuffle(tets.begin(), tets.end(), rng);
  for (const auto& t : tets) b.conn.insert(b.conn.end(), t.begin(), t.end());
  return b;
}

// The boundary by an independent count of each triangle among the selected
// faces, listed in element order and face order.
std::vector<Face> counted_boundary(const Block& b, const std::vector<uint8_t>* selection) {
  auto triangle = [](int32_t x, int32_t y, int32_t z) {
    std::array<uint64_t, 3> s = {uint64_t(x), uint64_t(y), uint64_t(z)};
    std::sort(s.begin(), s.end());
    return s[0] << 42 | s[1] << 21 | s[2];
  };
  const int32_t elements = static_cast<int32_t>(b.conn.size() / 4);
  auto taken = [&](int32_t e) { return !selection || (*selection)[e]; };
  std::unordered_map<uint64_t, int> uses;
  for (int32_t e = 0; e < elements; ++e)
    if (taken(e))
      for (const auto& c : kFaceCorners)
        ++uses[triangle(b.conn[4 * e + c[0]], b.conn[4 * e + c[1]], b.conn[4 * e + c[2]])];
  std::vector<Face> faces;
  for (int32_t e = 0; e < elements; ++e)
    if (taken(e))
      for (const auto& c : kFaceCorners) {
        const int32_t x = b.conn[4 * e + c[0]], y = b.conn[4 * e + c[1]], z = b.conn[4 * e + c[2]];
        if (uses[triangle(x, y, z)] == 1) faces.push_back({e, x, y, z});
      }
  return faces;
}

TEST(ExtractSurface, GeneratedBlocksMatchIndependentCount) {
  std::mt19937 rng(2024);
  const std::array<int32_t, 3> sizes[] = {{1, 1, 1}, {3, 4, 5}, {8, 2, 6}, {12, 11, 10}};
  for (const auto& n : sizes) {
    SCOPED_TRACE(testing::Message() << n[0] << "x" << n[1] << "x" << n[2]);
    const Block b = make_block(n[0], n[1], n[2], rng);
    const Surface whole = extract(b.node_count, b.conn);
    ASSERT_EQ(whole.result, 1);
    EXPECT_EQ(whole.faces, counted_boundary(b, nullptr));
    // two triangles per square of the six sides
    EXPECT_EQ(whole.faces.size(), 4u * (n[0] * n[1] + n[1] * n[2] + n[2] * n[0]));

    std::vector<uint8_t> selection(b.conn.size() / 4);
    for (auto& s : selection) s = rng() % 3 ? 1 : 0;
    const Surface part = extract(b.node_count, b.conn, &selection);
    ASSERT_EQ(part.result, 1);
    EXPECT_EQ(part.faces, counted_boundary(b, &selection));
  }
}

// Tetrahedra of random nodes from a small range: many faces shared by two,
// three or more elements, repeated nodes within an element.
Block random_mesh(int32_t nodes, int32_t elements, std::mt19937& rng) {
  Block b{nodes, {}};
  std::uniform_int_distribution<int32_t> node(0, nodes - 1);
  for (int32_t i = 0; i < 4 * elements; ++i) b.conn.push_back(node(rng));
  return b;
}

// The faces filed by smallest node against the one sort of node sums and the
// independent count: the same faces in the same order, with and without a
// selection, on random meshes and on shuffled blocks.
TEST(ExtractSurface, BothWaysGiveTheSameFaces) {
  std::mt19937 rng(77);
  struct Mesh {
    const char* name;
    Block block;
  };
  const Mesh meshes[] = {
      {"random, 12 nodes", random_mesh(12, 3000, rng)},
      {"random, 40 nodes", random_mesh(40, 5000, rng)},
      {"random, 2000 nodes", random_mesh(2000, 4000, rng)},
      {"shuffled block 9x7x5", make_block(9, 7, 5, rng)},
      {"shuffled block 20x20x20", make_block(20, 20, 20, rng)},
  };
  for (const Mesh& m : meshes) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> selection(m.block.conn.size() / 4);
    for (auto& s : selection) s = rng() % 4 ? 1 : 0;
    const std::vector<uint8_t>* const selections[] = {nullptr, &selection};
    for (const std::vector<uint8_t>* sel : selections) {
      const Surface by_node = extract(m.block.node_count, m.block.conn, sel);
      const Surface by_sum =
          extract(m.block.node_count, m.block.conn, sel, extract_surface_by_node_sum);
      ASSERT_EQ(by_node.result, 1);
      ASSERT_EQ(by_sum.result, 1);
      EXPECT_EQ(by_node.faces, by_sum.faces);
      EXPECT_EQ(by_node.faces, counted_boundary(m.block, sel));
    }
  }
}

// The triangle that element e of a contrived mesh is built on: its own, but
// every tenth element (1, 11, 21, ...) takes that of the element before and
// every hundredth (2, 102, ...) that of the one before that, so that some
// triangles come two or three times.
int32_t triangle_of(int32_t e) {
  if (e % 10 == 1) return e - 1;
  if (e % 100 == 2) return e - 2;
  return e;
}

// Both ways on a contrived mesh must give the faces of the independent count,
// which is returned.
std::vector<Face> expect_counted_boundary_both_ways(const Block& b) {
  const std::vector<Face> counted = counted_boundary(b, nullptr);
  for (Extraction way : {extract_surface, extract_surface_by_node_sum}) {
    SCOPED_TRACE(way == extract_surface ? "by smallest node" : "by node sum");
    const Surface s = extract(b.node_count, b.conn, nullptr, way);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.faces, counted);
  }
  return counted;
}

}  // namespace

// Node 0 in every element, the smallest node of 600000 faces: one bucket,
// ordered by a sort, not pair by pair. The triangles opposite node 0 come two
// or three times.
TEST(ExtractSurface, OneNodeUnderAllFacesStaysFast) {
  const int32_t elements = 200000;
  Block b;
  b.node_count = 3 * elements + 1;
  for (int32_t e = 0; e < elements; ++e) {
    const int32_t t = triangle_of(e);
    const int32_t tet[4] = {0, 3 * t + 1, 3 * t + 2, 3 * t + 3};
    b.conn.insert(b.conn.end(), tet, tet + 4);
  }
  expect_counted_boundary_both_ways(b);
}

// A contrived mesh whose first faces all have one node sum, as a single run of
// equal keys: 200000 faces, in part the same triangle two or three times. Were
// every pair of the run compared this would take a minute.
TEST(ExtractSurface, LongRunOfEqualKeysStaysFast) {
  const int32_t sum = 1000000, elements = 200000;
  Block b;
  b.node_count = 2000000;
  for (int32_t e = 0; e < elements; ++e) {
    const int32_t t = triangle_of(e);
    const int32_t x = t / 1000, y = 1000 + t % 1000;
    const int32_t tet[4] = {x, y, sum - x - y, 1200000 + e};
    b.conn.insert(b.conn.end(), tet, tet + 4);
  }
  EXPECT_EQ(expect_counted_boundary_both_ways(b).size(),
            4u * elements - elements / 10 * 2 - elements / 100);
}
