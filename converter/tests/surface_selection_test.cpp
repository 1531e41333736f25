// Which boundary faces a node list covers: the test of one face, and the pair
// index, which must choose exactly the faces that test accepts, in face-list
// order, at a cost that follows what it selects.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "surface.h"

namespace {

std::vector<int32_t> covered_by_node_list_test(const std::vector<int32_t>& face_nodes,
                                               const std::vector<int32_t>& list) {
  std::vector<int32_t> covered;
  for (std::size_t f = 0; f < face_nodes.size() / 3; ++f)
    if (face_in_node_list(static_cast<int32_t>(list.size()), list.data(), &face_nodes[3 * f]) == 1)
      covered.push_back(static_cast<int32_t>(f));
  return covered;
}

std::vector<int32_t> covered_by_index(BoundaryFaceIndex& index, std::size_t face_count,
                                      const std::vector<int32_t>& list) {
  std::vector<int32_t> selection(face_count + 1);
  const int32_t n = index.select(static_cast<int32_t>(list.size()), list.data(), selection.data());
  selection.resize(static_cast<std::size_t>(n));
  return selection;
}

}  // namespace

TEST(FaceInNodeList, EachEntryCountsOnce) {
  struct Row {
    std::vector<int32_t> list;
    std::array<int32_t, 3> face;
    int32_t covered;
  };
  const Row rows[] = {
      {{5, 7, 9}, {9, 5, 7}, 1},
      {{1, 9, 2, 7, 3, 5}, {9, 5, 7}, 1},
      // a repeated entry counts each time it stands in the list
      {{5, 5, 5}, {5, 6, 7}, 1},
      {{5, 7}, {5, 6, 7}, 0},
      {{5, 7}, {9, 5, 7}, 0},
      // one entry matching two equal face nodes still counts once
      {{5, 6}, {5, 5, 6}, 0},
      {{}, {0, 0, 0}, 0},
  };
  for (const Row& r : rows)
    EXPECT_EQ(face_in_node_list(static_cast<int32_t>(r.list.size()), r.list.data(), r.face.data()),
              r.covered);
  const int32_t list[3] = {1, 2, 3}, face[3] = {1, 2, 3};
  EXPECT_EQ(face_in_node_list(-3, list, face), 0);
}

// A few faces around a hub (node 0), and lists that hit it once, twice and
// three times.
TEST(BoundaryFaceIndex, SelectsWhatTheNodeListTestAccepts) {
  const std::vector<int32_t> faces = {
      9,  5, 7,   // 0
      5,  6, 7,   // 1
      0,  1, 2,   // 2
      0,  2, 3,   // 3
      0,  3, 1,   // 4
      1,  3, 2,   // 5
      4,  4, 0,   // 6: a node twice
      -8, 0, 40,  // 7: numbers outside the node range
  };
  struct Case {
    std::vector<int32_t> list;
    std::vector<int32_t> selected;
  };
  const Case cases[] = {
      {{5, 7, 9}, {0}},
      {{5, 5, 5}, {0, 1}},  // a repeated entry counts each time
      {{5, 7}, {}},
      {{7, 5, 7}, {0, 1}},
      {{0}, {}},
      {{0, 0}, {}},
      {{0, 0, 1}, {2, 4}},
      {{0, 0, 0}, {2, 3, 4, 6, 7}},
      {{0, 1, 2, 3}, {2, 3, 4, 5}},
      {{4, 0}, {}},
      {{4, 4, 0}, {6}},
      {{0, 40, -8}, {7}},
      {{40, 40, 1000}, {}},
      {{}, {}},
  };
  BoundaryFaceIndex index;
  ASSERT_TRUE(index.build(10, static_cast<int32_t>(faces.size() / 3), faces.data()));
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.list));
    EXPECT_EQ(covered_by_index(index, faces.size() / 3, c.list), c.selected);
    EXPECT_EQ(covered_by_node_list_test(faces, c.list), c.selected);
  }
  EXPECT_EQ(index.select(-1, nullptr, nullptr), 0);

  BoundaryFaceIndex empty;
  ASSERT_TRUE(empty.build(10, 0, nullptr));
  const int32_t list[] = {0, 0, 0};
  EXPECT_EQ(empty.select(3, list, nullptr), 0);
}

// Random faces (hubs that many faces share, repeated nodes, numbers outside
// the node range) and random lists (repeated entries, hubs listed once to
// three times, numbers no face has), many groups on one index.
TEST(BoundaryFaceIndex, AgreesWithTheNodeListTestOnRandomFacesAndLists) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const int32_t nodes = 2 + static_cast<int32_t>(rng() % 14);
    const int32_t hubs = 1 + static_cast<int32_t>(rng() % 2);
    const int32_t face_count = static_cast<int32_t>(rng() % 60);
    const auto some_node = [&]() -> int32_t {
      switch (rng() % 8) {
        case 0:
        case 1:
        case 2: return static_cast<int32_t>(rng() % hubs);
        case 3:
          return static_cast<int32_t>(rng() % 3) - 3 +
                 (rng() % 2 ? 0 : nodes + 3);  // outside the range
        default: return static_cast<int32_t>(rng() % nodes);
      }
    };
    std::vector<int32_t> faces(3 * static_cast<std::size_t>(face_count));
    for (auto& n : faces) n = some_node();
    BoundaryFaceIndex index;
    ASSERT_TRUE(index.build(nodes, face_count, faces.data()));
    for (int group = 0; group < 30; ++group) {
      std::vector<int32_t> list(rng() % 9);
      for (auto& n : list)
        n = rng() % 5 == 0 ? static_cast<int32_t>(rng() % 3) + 1000 : some_node();
      if (!list.empty() && rng() % 3 == 0)
        list.push_back(list[rng() % list.size()]);  // one more repeat
      ASSERT_EQ(covered_by_index(index, faces.size() / 3, list),
                covered_by_node_list_test(faces, list))
          << "round " << round << ", group " << group;
    }
  }
}

namespace {

// The boundary of some tetrahedra, as the deck writer finds it.
std::vector<int32_t> boundary_of(int32_t node_count, const std::vector<int32_t>& conn) {
  int32_t count = 0;
  std::unique_ptr<int32_t[]> elements, nodes;
  EXPECT_EQ(extract_surface(node_count, static_cast<int32_t>(conn.size() / 4), conn.data(), nullptr,
                            &count, &elements, &nodes),
            1);
  return std::vector<int32_t>(nodes.get(), nodes.get() + 3 * static_cast<std::size_t>(count));
}

}  // namespace

// Meshes made to be hard for the index: hubs that thousands of faces share,
// and lists that name a hub or a leaf once, twice or three times. Each group
// selects what the node-list test accepts, and what it looks at follows what
// it selects, not the size of the hubs: a hub listed twice costs what a leaf
// listed twice does.
TEST(BoundaryFaceIndex, HubsCostWhatTheirGroupsSelect) {
  constexpr int32_t kTetrahedra = 3000;
  struct Shape {
    const char* name;
    int32_t node_count;
    std::vector<int32_t> conn;
    std::vector<int32_t> leaves;  // of one tetrahedron, and of the next
    std::vector<std::vector<int32_t>> groups;
  };
  std::vector<Shape> shapes;
  {
    // Hubs 0 and 1 share two faces of every tetrahedron (0, 1, a, b).
    Shape s{"two hubs", 2 + 2 * kTetrahedra, {}, {2, 3, 4, 5}, {}};
    for (int32_t e = 0; e < kTetrahedra; ++e)
      s.conn.insert(s.conn.end(), {0, 1, 2 + 2 * e, 3 + 2 * e});
    s.groups = {{0, 0},    {1, 1},    {0, 1},    {0, 1, 1},   {0, 0, 1}, {0, 2, 2},
                {2, 0, 2}, {1, 3, 3}, {2, 3},    {0, 2},      {0, 1, 2}, {0, 0, 0},
                {1, 1, 1}, {2, 2, 2}, {0, 0, 2}, {2, 3, 4, 5}};
    shapes.push_back(s);
  }
  {
    // Node 0 is in three faces of every tetrahedron (x, y, z, 0).
    Shape s{"star", 1 + 3 * kTetrahedra, {}, {1, 2, 3, 4}, {}};
    for (int32_t e = 0; e < kTetrahedra; ++e)
      s.conn.insert(s.conn.end(), {1 + 3 * e, 2 + 3 * e, 3 + 3 * e, 0});
    s.groups = {{0, 0},    {0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0},    {0, 1, 2},
                {1, 2, 3}, {1, 2}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0, 1}, {4, 1, 0, 0}};
    shapes.push_back(s);
  }
  std::mt19937 rng(19);
  for (Shape& s : shapes) {
    // And random short lists of the hubs and the leaves of two tetrahedra.
    for (int g = 0; g < 200; ++g) {
      std::vector<int32_t> list(1 + rng() % 6);
      for (auto& n : list)
        n = rng() % 3 == 0 ? static_cast<int32_t>(rng() % 2) : s.leaves[rng() % 4];
      s.groups.push_back(list);
    }
    const std::vector<int32_t> faces = boundary_of(s.node_count, s.conn);
    const std::size_t face_count = faces.size() / 3;
    BoundaryFaceIndex index;
    ASSERT_TRUE(index.build(s.node_count, static_cast<int32_t>(face_count), faces.data()));
    for (const auto& list : s.groups) {
      SCOPED_TRACE(std::string(s.name) + " " + ::testing::PrintToString(list));
      const std::vector<int32_t> selected = covered_by_index(index, face_count, list);
      EXPECT_EQ(selected, covered_by_node_list_test(faces, list));
      EXPECT_LE(index.work(), 16 + 8 * list.size() * list.size() + 4 * selected.size());
    }
  }
}
