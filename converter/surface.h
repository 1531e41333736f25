#pragma once
// Boundary faces of a tetrahedral mesh, and which of them a node list covers.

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

// 1 when every node of `face` (three numbers) is matched by an entry of the
// list, each entry counting once; 0 otherwise.
int32_t face_in_node_list(int32_t list_count, const int32_t* node_list, const int32_t* face);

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
