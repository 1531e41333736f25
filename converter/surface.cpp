#include "surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace {

// The three node numbers of a face in ascending order: two faces are the same
// triangle exactly when their sorted triples are equal.
struct SortedTriple {
  int32_t lo, mid, hi;
};

SortedTriple sorted_triple(int32_t a, int32_t b, int32_t c) {
  if (a > b) std::swap(a, b);
  if (b > c) std::swap(b, c);
  if (a > b) std::swap(a, b);
  return {a, b, c};
}

// Without a branch per number: most candidates differ, in no predictable one.
bool same_triangle(const SortedTriple& x, const SortedTriple& y) {
  return ((x.lo ^ y.lo) | (x.mid ^ y.mid) | (x.hi ^ y.hi)) == 0;
}

// The face key only groups candidates for the triple comparison, so it may
// wrap: the sum is taken modulo 2^32 and read back as int32.
int32_t face_key(int32_t a, int32_t b, int32_t c) {
  const uint32_t sum =
      static_cast<uint32_t>(a) + static_cast<uint32_t>(b) + static_cast<uint32_t>(c);
  return static_cast<int32_t>(sum);
}

// A candidate pair of the shared-face scan: the face key in the high half
// (offset so that the unsigned order is the signed one), the face number in
// the low half. Sorting these sorts the faces by key.
uint64_t key_pair(int32_t key, int32_t face) {
  const uint32_t ordered = static_cast<uint32_t>(key) ^ 0x80000000u;
  return uint64_t{ordered} << 32 | static_cast<uint32_t>(face);
}
uint32_t key_of(uint64_t pair) { return static_cast<uint32_t>(pair >> 32); }
int32_t face_of(uint64_t pair) { return static_cast<int32_t>(static_cast<uint32_t>(pair)); }

// Marks the faces of one run that share their triple with another face of it,
// after ordering the run by triple.
void mark_shared_in_long_run(const SortedTriple* triples, uint64_t* run, int32_t length,
                             uint8_t* shared) {
  std::sort(run, run + length, [triples](uint64_t p, uint64_t q) {
    const SortedTriple& x = triples[face_of(p)];
    const SortedTriple& y = triples[face_of(q)];
    return x.lo != y.lo ? x.lo < y.lo : x.mid != y.mid ? x.mid < y.mid : x.hi < y.hi;
  });
  for (int32_t k = 0; k + 1 < length; ++k) {
    const int32_t f = face_of(run[k]), g = face_of(run[k + 1]);
    if (same_triangle(triples[f], triples[g])) shared[f] = shared[g] = 1;
  }
}

// Marks every face that another face has with the same three nodes, given the
// faces sorted by key: two faces are the same triangle only if their keys are
// equal, so only faces of one run of equal keys are compared.
//
// In a short run each face is compared with the later faces of the run. A face
// that is marked when its turn comes was marked by an earlier face of the run
// with the same nodes, which has marked every later one with them too: its turn
// is skipped. The faces of a run lie anywhere in the triples, so those a few
// positions ahead are fetched early. A long run, which only a contrived mesh
// has, is instead ordered by triple within itself, so that the same triangles
// stand together and its cost grows as r log r, not r^2; the order of faces
// within a run means nothing once the marks are made.
void mark_shared_faces(const SortedTriple* triples, uint64_t* pairs, int32_t faces,
                       uint8_t* shared) {
  constexpr int32_t kLongRun = 64;
  constexpr int32_t kAhead = 16;
  for (int32_t start = 0; start < faces;) {
    int32_t end = start + 1;
    while (end < faces && key_of(pairs[end]) == key_of(pairs[start])) ++end;
    if (end - start > kLongRun) {
      mark_shared_in_long_run(triples, pairs + start, end - start, shared);
      start = end;
      continue;
    }
    for (int32_t i = start; i < end; ++i) {
      if (i + kAhead < faces) {
        __builtin_prefetch(&triples[face_of(pairs[i + kAhead])]);
        __builtin_prefetch(&shared[face_of(pairs[i + kAhead])], 1);
      }
      const int32_t f = face_of(pairs[i]);
      if (shared[f]) continue;
      const SortedTriple mine = triples[f];
      uint8_t found = 0;
      for (int32_t j = i + 1; j < end; ++j) {
        const int32_t g = face_of(pairs[j]);
        const uint8_t same = same_triangle(mine, triples[g]);
        shared[g] |= same;
        found |= same;
      }
      shared[f] = found;
    }
    start = end;
  }
}

// Working and result arrays come from here so that a lack of memory is a null
// block, never an exception.
template <typename T>
std::unique_ptr<T[]> allocate(std::size_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// Calls visit(e, p, a, b, c) for every face of the selected elements, in
// element order and face order: face p = 4k + j is face j of the k-th
// selected element, e its index in the full array, a, b, c its nodes in the
// element's own order.
template <typename Visit>
void for_each_selected_face(const int32_t* conn, int32_t element_count, const uint8_t* selection,
                            Visit visit) {
  int32_t p = 0;
  for (int32_t e = 0; e < element_count; ++e) {
    if (selection != nullptr && selection[e] == 0) continue;
    const int32_t* tet = conn + 4 * static_cast<std::ptrdiff_t>(e);
    for (const auto& corner : kFaceCorners)
      visit(e, p++, tet[corner[0]], tet[corner[1]], tet[corner[2]]);
  }
}

// Marks the shared faces by one sort of all faces by node sum, then a scan of
// each run of equal sums. Takes any node numbers. false when the working
// memory cannot be had.
bool mark_by_node_sum(const int32_t* conn, int32_t element_count, const uint8_t* selection,
                      int32_t faces, uint8_t* shared) {
  auto triples = allocate<SortedTriple>(static_cast<std::size_t>(faces));
  auto pairs = allocate<uint64_t>(static_cast<std::size_t>(faces));
  if (!triples || !pairs) return false;

  for_each_selected_face(conn, element_count, selection,
                         [&](int32_t, int32_t p, int32_t a, int32_t b, int32_t c) {
                           triples[p] = sorted_triple(a, b, c);
                           pairs[p] = key_pair(face_key(a, b, c), p);
                         });

  // The marks depend only on which faces share a key, not on the order the
  // sort leaves equal keys in, so any sort by key gives the same boundary;
  // this one stays n log n whatever order a model's keys come in.
  std::sort(pairs.get(), pairs.get() + faces);
  mark_shared_faces(triples.get(), pairs.get(), faces, shared);
  return true;
}

// A face filed under its smallest node: its other two nodes and its face
// number. The two nodes read as one 64-bit word are equal exactly when the
// nodes are, and the order of these words is all the marking needs.
struct NodeFace {
  uint32_t mid, hi;
  int32_t face;
};

uint64_t other_nodes(const NodeFace& f) {
  uint64_t word;
  std::memcpy(&word, &f, sizeof word);
  return word;
}

// Orders one bucket by its faces' other two nodes, so that the same triangles
// stand together, and marks them. A short bucket, as every node of a real
// mesh has, is ordered by insertion, at most kShortBucket steps a face; a
// long one, which only a contrived mesh has (a node that is the smallest of
// very many faces), by std::sort, so that no mesh makes the cost grow as the
// square of a bucket. The order of faces within a bucket means nothing once
// the marks are made.
void mark_shared_in_bucket(NodeFace* bucket, int32_t size, uint8_t* shared) {
  constexpr int32_t kShortBucket = 32;
  if (size <= kShortBucket) {
    for (int32_t i = 1; i < size; ++i) {
      const NodeFace f = bucket[i];
      const uint64_t key = other_nodes(f);
      int32_t j = i;
      for (; j > 0 && other_nodes(bucket[j - 1]) > key; --j) bucket[j] = bucket[j - 1];
      bucket[j] = f;
    }
  } else {
    std::sort(bucket, bucket + size,
              [](const NodeFace& x, const NodeFace& y) { return other_nodes(x) < other_nodes(y); });
  }
  for (int32_t k = 0; k + 1 < size; ++k)
    if (other_nodes(bucket[k]) == other_nodes(bucket[k + 1]))
      shared[bucket[k].face] = shared[bucket[k + 1].face] = 1;
}

enum class Marking { made, node_out_of_range, no_memory };

// Marks the shared faces by filing every face under its smallest node (a
// counting sort over the nodes) and comparing faces only within one node's
// bucket: two faces are the same triangle only if their smallest nodes are
// equal. Every node number must lie in 0..node_count-1 to be a bucket.
Marking mark_by_smallest_node(int32_t node_count, const int32_t* conn, int32_t element_count,
                              const uint8_t* selection, int32_t faces, uint8_t* shared) {
  // first[v + 1] first counts the faces of node v; summed up, first[v] is
  // where the bucket of v starts, and, as the faces are filed, moves on to
  // where it ends.
  const auto nodes = static_cast<std::size_t>(node_count);
  auto first = allocate<int32_t>(nodes + 1);
  if (!first) return Marking::no_memory;
  std::memset(first.get(), 0, sizeof(int32_t) * (nodes + 1));
  const auto limit = static_cast<uint32_t>(node_count);
  for (int32_t e = 0; e < element_count; ++e) {
    if (selection != nullptr && selection[e] == 0) continue;
    const int32_t* tet = conn + 4 * static_cast<std::ptrdiff_t>(e);
    if ((static_cast<uint32_t>(tet[0]) >= limit) | (static_cast<uint32_t>(tet[1]) >= limit) |
        (static_cast<uint32_t>(tet[2]) >= limit) | (static_cast<uint32_t>(tet[3]) >= limit))
      return Marking::node_out_of_range;
    for (const auto& corner : kFaceCorners)
      ++first[std::min({tet[corner[0]], tet[corner[1]], tet[corner[2]]}) + 1];
  }
  for (std::size_t v = 1; v <= nodes; ++v) first[v] += first[v - 1];

  auto filed = allocate<NodeFace>(static_cast<std::size_t>(faces));
  if (!filed) return Marking::no_memory;
  for_each_selected_face(
      conn, element_count, selection, [&](int32_t, int32_t p, int32_t a, int32_t b, int32_t c) {
        const SortedTriple t = sorted_triple(a, b, c);
        filed[first[t.lo]++] = {static_cast<uint32_t>(t.mid), static_cast<uint32_t>(t.hi), p};
      });

  int32_t begin = 0;
  for (std::size_t v = 0; v < nodes; ++v) {
    const int32_t end = first[v];
    if (end - begin > 1) mark_shared_in_bucket(filed.get() + begin, end - begin, shared);
    begin = end;
  }
  return Marking::made;
}

// The boundary faces, once marked: element by element in stored order, and
// within an element in face order, each in the element's own node order.
int32_t list_boundary(const int32_t* conn, int32_t element_count, const uint8_t* selection,
                      int32_t faces, const uint8_t* shared, int32_t* face_count,
                      std::unique_ptr<int32_t[]>* face_elements,
                      std::unique_ptr<int32_t[]>* face_nodes) {
  int32_t boundary = 0;
  for (int32_t q = 0; q < faces; ++q) boundary += shared[q] == 0;
  if (boundary == 0) return 1;

  auto elements_out = allocate<int32_t>(static_cast<std::size_t>(boundary));
  auto nodes_out = allocate<int32_t>(3 * static_cast<std::size_t>(boundary));
  if (!elements_out || !nodes_out) return -1;

  std::size_t out = 0;
  for_each_selected_face(conn, element_count, selection,
                         [&](int32_t e, int32_t p, int32_t a, int32_t b, int32_t c) {
                           if (shared[p]) return;
                           elements_out[out] = e;
                           nodes_out[3 * out] = a;
                           nodes_out[3 * out + 1] = b;
                           nodes_out[3 * out + 2] = c;
                           ++out;
                         });
  *face_count = boundary;
  *face_elements = std::move(elements_out);
  *face_nodes = std::move(nodes_out);
  return 1;
}

// Both ways mark a face exactly when another selected face has the same three
// nodes, so they give the same boundary in the same order; the node sum is
// taken only when asked for or when a node number cannot be a bucket.
int32_t find_boundary(int32_t node_count, int32_t element_count, const int32_t* conn,
                      const uint8_t* selection, bool by_smallest_node, int32_t* face_count,
                      std::unique_ptr<int32_t[]>* face_elements,
                      std::unique_ptr<int32_t[]>* face_nodes) {
  if (face_count == nullptr || face_elements == nullptr || face_nodes == nullptr) return -1;
  *face_count = 0;
  face_elements->reset();
  face_nodes->reset();
  if (node_count < 1 || element_count < 1) return 1;
  if (conn == nullptr) return -1;

  int64_t m = element_count;
  if (selection != nullptr) {
    m = 0;
    for (int32_t e = 0; e < element_count; ++e) m += selection[e] != 0;
    if (m == 0) return -1;
  }
  // Face numbers and sort positions are int32, so 4m must be one.
  if (m > std::numeric_limits<int32_t>::max() / 4) return -1;
  const int32_t faces = static_cast<int32_t>(4 * m);

  auto shared = allocate<uint8_t>(static_cast<std::size_t>(faces));
  if (!shared) return -1;
  std::memset(shared.get(), 0, static_cast<std::size_t>(faces));
  Marking marking = Marking::node_out_of_range;
  if (by_smallest_node)
    marking =
        mark_by_smallest_node(node_count, conn, element_count, selection, faces, shared.get());
  if (marking == Marking::node_out_of_range)
    marking = mark_by_node_sum(conn, element_count, selection, faces, shared.get())
                  ? Marking::made
                  : Marking::no_memory;
  if (marking != Marking::made) return -1;
  return list_boundary(conn, element_count, selection, faces, shared.get(), face_count,
                       face_elements, face_nodes);
}

}  // namespace

int32_t extract_surface(int32_t node_count, int32_t element_count, const int32_t* conn,
                        const uint8_t* selection, int32_t* face_count,
                        std::unique_ptr<int32_t[]>* face_elements,
                        std::unique_ptr<int32_t[]>* face_nodes) {
  return find_boundary(node_count, element_count, conn, selection, true, face_count, face_elements,
                       face_nodes);
}

int32_t extract_surface_by_node_sum(int32_t node_count, int32_t element_count, const int32_t* conn,
                                    const uint8_t* selection, int32_t* face_count,
                                    std::unique_ptr<int32_t[]>* face_elements,
                                    std::unique_ptr<int32_t[]>* face_nodes) {
  return find_boundary(node_count, element_count, conn, selection, false, face_count, face_elements,
                       face_nodes);
}

int32_t sort_face_keys(int32_t* keys, int32_t* carried, int32_t count) {
  if (count < 2) return 1;  // nothing to order
  int32_t h = (count - 1) / 2;
  if (h == 0) h = 1;
  auto front_keys = allocate<int32_t>(static_cast<std::size_t>(h));
  auto front_carried = allocate<int32_t>(static_cast<std::size_t>(h));
  if (!front_keys || !front_carried) return -1;

  std::memcpy(front_keys.get(), keys, sizeof(int32_t) * static_cast<std::size_t>(h));
  std::memcpy(front_carried.get(), carried, sizeof(int32_t) * static_cast<std::size_t>(h));
  quicksort_keys(front_keys.get(), front_carried.get(), 0, h - 1);
  quicksort_keys(keys, carried, h, count - 1);

  // Merge from position 0 on. The write position w stays at or below the next
  // in-place pair a (w = a - h + b), so nothing unread is overwritten. On equal
  // keys the front pair goes first.
  int32_t w = 0, a = h, b = 0;
  while (a < count && b < h) {
    if (keys[a] < front_keys[b]) {
      keys[w] = keys[a];
      carried[w] = carried[a];
      ++a;
    } else {
      keys[w] = front_keys[b];
      carried[w] = front_carried[b];
      ++b;
    }
    ++w;
  }
  // Once the front pairs are used up the rest stands where it belongs already.
  for (; b < h; ++b, ++w) {
    keys[w] = front_keys[b];
    carried[w] = front_carried[b];
  }
  return 1;
}

// The plain middle-pivot form. The pivot key is read once from the middle
// position; the left scan stops at keys not below it, the right scan at keys
// not above it, and the pairs they stop at are exchanged until the scans
// cross. Of the two parts left, the smaller is sorted by a recursive call and
// the larger by the next pass of the loop, so the depth stays below log2 of the
// count. The parts are disjoint and each is sorted the same way whichever goes
// first, so the order of the two sorts does not change the result.
void quicksort_keys(int32_t* keys, int32_t* carried, int32_t first, int32_t last) {
  while (first < last) {
    const int32_t pivot = keys[(static_cast<int64_t>(first) + last) / 2];
    int32_t i = first, j = last;
    do {
      while (keys[i] < pivot && i < last) ++i;
      while (pivot < keys[j] && j > first) --j;
      if (i > j) break;
      std::swap(keys[i], keys[j]);
      std::swap(carried[i], carried[j]);
      ++i;
      --j;
    } while (i <= j);

    const bool left = first < j, right = i < last;
    if (left && right) {
      if (j - first <= last - i) {
        quicksort_keys(keys, carried, first, j);
        first = i;
      } else {
        quicksort_keys(keys, carried, i, last);
        last = j;
      }
    } else if (left) {
      last = j;
    } else if (right) {
      first = i;
    } else {
      return;
    }
  }
}
