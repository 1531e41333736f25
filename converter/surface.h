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

// The boundary faces of a deck indexed by node, so that the faces a pressure
// group's node list covers are found from the list itself.
//
// A face is covered when the entries of the list that equal one of its nodes
// number at least 3 (face_in_node_list: each entry counts once, a repeated
// entry each time). Every face is indexed three times, once under each of its
// distinct nodes, ordered by how many faces a node is in (fewest first,
// then by node number): its first node, its second node, its third node.
// A group then looks, for every node x it lists, at
//   - the faces whose first node is x: all covered faces with a listed first
//     node; since a face is filed under its least used node, a node that many
//     faces share (a hub) is rarely the first node of many of them;
//   - the faces whose second node is x, only when the list repeats a node:
//     without repeated entries a covered face has all three nodes listed, its
//     first one included;
//   - the faces whose third node is x, only when x stands 3 times or more in
//     the list, and then every such face is covered.
// Each covered face is found exactly once, at its first listed node in that
// order; the positions are then sorted into face-list order.
//
// Building takes a few passes over the faces and the nodes (24 bytes a face
// and 16 a node, plus a sorted table of numbers outside the node range). A
// group costs its list, the faces filed first under its nodes (below
// 2 F^(2/3) a node for F faces, since the other nodes of such a face are in at
// least as many faces and no two boundary faces have the same nodes),
// with a repeated entry also the faces filed second under its nodes (up to
// all faces of a node), and the sort of what it selects.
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

 private:
  static constexpr uint32_t kNoNode = UINT32_MAX;

  // The index of a node number, or kNoNode when no face has that number.
  uint32_t id_of(int32_t node) const;
  uint32_t count_of(uint32_t id) const { return entries_[id] & kCountMask; }
  // Entries of the list that equal one of the face's nodes.
  uint32_t matches(int32_t face) const;

  static constexpr uint32_t kCountMask = 0x7fffffffu;
  static constexpr uint32_t kDone = 0x80000000u;  // the node's faces were looked at

  int32_t node_count_ = 0;
  int32_t face_count_ = 0;
  std::size_t ids_ = 0;               // node_count_ + stray numbers; id ids_ is "none"
  std::unique_ptr<int32_t[]> stray_;  // node numbers outside 0..node_count-1, sorted
  std::size_t stray_count_ = 0;
  std::unique_ptr<uint32_t[]> roles_;     // per face: first, second, third node id (ids_ if none)
  std::unique_ptr<uint32_t[]> start_[3];  // per role: first position of each id's faces, ids_ + 1
  std::unique_ptr<int32_t[]> faces_[3];   // per role: face positions grouped by id
  std::unique_ptr<uint32_t[]> entries_;   // per id: list entries of the current group, and kDone
};
