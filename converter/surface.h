#pragma once
// Boundary faces of a tetrahedral mesh, and which of them a node list covers.
// The faces are found in surface.cpp, selected by node lists in
// surface_selection.cpp.

#include <cstddef>
#include <cstdint>
#include <memory>

// The node order in which each face of a tetrahedron a, b, c, d is taken and
// returned: (a, b, c), (a, c, d), (a, d, b), (b, d, c). Every edge runs one way
// in one of its two faces and the other way in the other.
inline constexpr int kFaceCorners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 1}, {1, 3, 2}};

// Finds the faces that no other selected tetrahedron has. `conn` holds four
// 0-based node numbers per element; `selection` is one byte per element
// (nonzero takes part) or null for all. On success (1) the outputs hold the
// face count, the 0-based element of each face and its three nodes in the
// element's own orientation; -1 on failure, with no faces.
int32_t extract_surface(int32_t node_count, int32_t element_count, const int32_t* conn,
                        const uint8_t* selection, int32_t* face_count,
                        std::unique_ptr<int32_t[]>* face_elements,
                        std::unique_ptr<int32_t[]>* face_nodes);

// The same boundary, in the same order, found by one sort of all faces by the
// sum of their nodes: the way extract_surface itself takes when a node number
// lies outside 0..node_count-1. Callable on its own so that the two ways can
// be compared.
int32_t extract_surface_by_node_sum(int32_t node_count, int32_t element_count, const int32_t* conn,
                                    const uint8_t* selection, int32_t* face_count,
                                    std::unique_ptr<int32_t[]>* face_elements,
                                    std::unique_ptr<int32_t[]>* face_nodes);

// The key sort of faces by node sum, each key carrying one integer, with its
// exact order of equal keys: the first (count - 1) / 2 pairs are sorted apart
// and merged in, first on equal keys. Only the surface tests use these, and
// hold that order. No conversion path calls them: both ways of extract_surface
// mark the same faces whatever order equal keys take, and the node-sum way
// sorts with std::sort, because a quicksort around the middle key takes time
// growing as the square of the count on a crafted key order.
//
// Sorts `count` (key, carried value) pairs ascending by key; 1, or -1 when the
// scratch memory cannot be had (the arrays are then unchanged).
int32_t sort_face_keys(int32_t* keys, int32_t* carried, int32_t count);

// Sorts positions first to last (inclusive) ascending by key, by a quicksort
// around the middle key whose depth stays below log2 of the count.
void quicksort_keys(int32_t* keys, int32_t* carried, int32_t first, int32_t last);

// 1 when every node of `face` (three numbers) is matched by an entry of the
// list, each entry counting once; 0 otherwise.
int32_t face_in_node_list(int32_t list_count, const int32_t* node_list, const int32_t* face);

// The boundary faces of a deck indexed by pairs of nodes, so that the faces a
// pressure group's node list covers are found from the list itself.
//
// A face is covered when the entries of the list that equal one of its nodes
// number at least 3 (face_in_node_list: each entry counts once, a repeated
// entry each time). With c(x) the entries equal to node x, a face is covered
// when the c of its distinct nodes add up to 3 or more, that is when
//   (a) one of its nodes has c >= 3: such a node covers every face it is in;
//   (b) else two of its nodes x, y are listed with c(x) + c(y) >= 3: they
//       cover every face they share;
//   (c) else its three nodes are listed once each.
// A node listed once or twice covers nothing alone: what it covers is found
// from the pairs of listed nodes, never from all the faces of the node.
//
// Nodes are ranked by the number of faces they are in, fewest first (then by
// number). Every pair of nodes that share a face is filed under its
// lower-ranked node, with every face it is in; a face of three distinct nodes
// is also marked, first in the list, in the pair of its two lowest-ranked
// nodes. For each node x it lists, a group looks
//   - when c(x) >= 3, at every face of every pair of x (all covered: a);
//   - else at the pairs filed under x, fewer than sqrt(6 F) + 1 for F faces:
//     x has at most two pairs for each face it is in, and the other node of
//     each pair filed under it is in at least as many faces, so k such pairs
//     need k * k / 2 of the 3 F places in faces. For a pair whose other node
//     y is listed: c(x) + c(y) >= 3 takes all its faces (b); c(x) = c(y) = 1
//     looks at the faces marked in the pair, whose third node must be listed
//     too (c). These are fewer than sqrt(6 F) as well: their third nodes are
//     distinct, no two boundary faces having the same nodes, and each shares
//     with y a pair filed under y.
// A face is taken once (a bit per face); the positions are then put into
// face-list order, by a sort when they are few, else from the bits in order.
//
// Worst case. Building takes O(F log F) (a sort of each node's pairs). A
// group of n entries costs O(n sqrt F) to find the pairs of listed nodes,
// at most sqrt(6 F) more for each pair of two nodes it lists once that share
// a face (case c: fewer than n * min(n, sqrt(6 F)) pairs, and never more than
// F faces in all, each face being marked in one pair), and the faces it
// selects: O(min(k log k, k + F / 64)) for k of them. A group of a few
// entries thus costs O(sqrt F) whatever the mesh, and any one group
// O(size^1.5). Case (c) is the costly one, as for the listing of triangles:
// a dense mesh whose faces join three sets of m nodes (m^3 faces) and groups
// that list two of the sets once (2 m entries) cost m^3 a group while they
// select nothing, so that a model of N bytes can cost about N^(5/3) in all.
//
// Memory: 12 bytes a face for the pair lists, 12 bytes a pair (about 1.5
// pairs a face on a closed surface, at most 3), 12 bytes a node number, a bit
// a face, and a sorted table of the numbers outside the node range: 33 to 42
// bytes a face for separate tetrahedra, stars and hubs; while it is built, up
// to 24 bytes a face more. The face nodes are read where they are: they must stay in place while
// the index is used.
class BoundaryFaceIndex {
 public:
  // Indexes `face_count` faces of three node numbers each. Node numbers 0 to node_count - 1
  // are indexed directly, any other value through a sorted table of its own.
  // false when memory cannot be had (the index then selects nothing).
  bool build(int32_t node_count, int32_t face_count, const int32_t* face_nodes);

  // Writes the positions of the faces that the list covers to `selection`
  // (room for the face count), in ascending order, and returns their number:
  // exactly the faces for which face_in_node_list returns 1.
  int32_t select(int32_t list_count, const int32_t* node_list, int32_t* selection);

  // The pairs and faces the last select looked at: its cost, apart from the
  // list itself and the sort of what it selected.
  std::size_t work() const { return work_; }

 private:
  static constexpr uint32_t kNoNode = UINT32_MAX;
  static constexpr uint32_t kCountMask = 0x7fffffffu;
  static constexpr uint32_t kDone = 0x80000000u;    // in counts_: the node was looked at
  static constexpr uint32_t kMarked = 0x80000000u;  // in pair_faces_: marked in this pair

  // The index of a node number, or kNoNode when no face has that number.
  uint32_t id_of(int32_t node) const {
    return node >= 0 && node < node_count_ ? static_cast<uint32_t>(node) : stray_id_of(node);
  }
  uint32_t stray_id_of(int32_t node) const;
  // The distinct ids of a face, in the order of its nodes; their number.
  int ids_of_face(int32_t face, uint32_t ids[3]) const;
  uint32_t count_of(uint32_t id) const { return counts_[id] & kCountMask; }
  // Selects the faces of a pair: all of them, or (with a third id to test)
  // those marked in it whose third node is listed.
  void take_all(uint32_t pair, int32_t* selection, int32_t& selected);
  void take_marked(uint32_t pair, uint32_t x, uint32_t y, int32_t* selection, int32_t& selected);
  void take(int32_t face, int32_t* selection, int32_t& selected);

  int32_t node_count_ = 0;
  int32_t face_count_ = 0;
  const int32_t* face_nodes_ = nullptr;
  std::size_t ids_ = 0;               // node_count_ + stray numbers
  std::unique_ptr<int32_t[]> stray_;  // node numbers outside 0..node_count-1, sorted
  std::size_t stray_count_ = 0;
  std::unique_ptr<uint32_t[]> pair_start_;   // per id: its first pair, ids_ + 1
  std::unique_ptr<uint32_t[]> upper_;        // per pair: its higher-ranked id (its own for a
                                             // face of one node)
  std::unique_ptr<uint32_t[]> face_start_;   // per pair: its first entry in pair_faces_, + 1
  std::unique_ptr<uint32_t[]> pair_faces_;   // face positions, marked ones first in each pair
  std::unique_ptr<uint32_t[]> upper_start_;  // per id: its first entry in upper_pairs_, + 1
  std::unique_ptr<uint32_t[]> upper_pairs_;  // the pairs of each id filed under the other node
  std::unique_ptr<uint32_t[]> counts_;       // per id: list entries of the current group, kDone
  std::unique_ptr<uint64_t[]> taken_;        // a bit per face: selected by the current group
  std::size_t work_ = 0;
};
