#pragma once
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

#include <cstddef>
#include <cstdint>
#include <memory>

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
  std::size_t ids_ = 0;                      // node_count_ + stray numbers; id ids_ is "none"
  std::unique_ptr<int32_t[]> stray_;         // node numbers outside 0..node_count-1, sorted
  std::size_t stray_count_ = 0;
  std::unique_ptr<uint32_t[]> roles_;        // per face: first, second, third node id (ids_ if none)
  std::unique_ptr<uint32_t[]> start_[3];     // per role: first position of each id's faces, ids_ + 1
  std::unique_ptr<int32_t[]> faces_[3];      // per role: face positions grouped by id
  std::unique_ptr<uint32_t[]> entries_;      // per id: list entries of the current group, and kDone
};
