// The pieces the two deck writers share.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "deck_writer.h"
#include "surface.h"

TEST(DeckWriter, DofCodeIsTheSixDigitsInOrder) {
  const int32_t linked[6] = {1, 1, 1, 0, 0, 0};
  const int32_t one[6] = {0, 0, 1, 0, 0, 0};
  // The digit weights run from 100000 down to 1, so six equal entries sum to 99999 * 111111 =
  // 11110988889, which modulo 2^32 is 2521054297, or -1773912999 as int32_t.
  const int32_t wide[6] = {99999, 99999, 99999, 99999, 99999, 99999};  // wraps, never traps
  EXPECT_EQ(dof_code(linked), 111000);
  EXPECT_EQ(dof_code(one), 1000);
  EXPECT_EQ(dof_code(wide), static_cast<int32_t>(99999u * 111111u));
}

TEST(DeckWriter, SingleCopyRoundsToNearestAndGrowsWithTheCurve) {
  SingleCopy copy;
  std::vector<double> curve(20);
  for (int i = 0; i < 20; ++i) curve[i] = 0.1 * i;
  const float* narrowed = copy.of(curve.data(), 20);
  // Exact equality holds only if each double is narrowed once, straight to float.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(narrowed[i], static_cast<float>(0.1 * i));
}

// The counting selection must choose exactly the faces that the node-list
// test accepts, repeated and foreign list entries included.
TEST(DeckWriter, PressureSelectionAgreesWithTheNodeListTest) {
  // The fixed seed repeats the same 300 rounds on every run, so a reported round can be replayed.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int32_t nodes = 2 + static_cast<int32_t>(rng() % 12);
    const int32_t faces = static_cast<int32_t>(rng() % 40);
    std::vector<int32_t> face_nodes(3 * static_cast<std::size_t>(faces));
    for (auto& n : face_nodes) n = static_cast<int32_t>(rng() % nodes);
    std::vector<int32_t> list(rng() % 10);
    // Entries run from -1 to nodes, one past the valid ids 0 to nodes - 1 at either end.
    for (auto& n : list) n = static_cast<int32_t>(rng() % (nodes + 2)) - 1;
    std::vector<int32_t> expected;
    for (int32_t f = 0; f < faces; ++f)
      if (face_in_node_list(static_cast<int32_t>(list.size()), list.data(), &face_nodes[3 * f]) == 1)
        expected.push_back(f);
    // The extra element keeps the buffer non-empty when faces is 0.
    std::vector<int32_t> selection(static_cast<std::size_t>(faces) + 1);
    const int32_t n = select_pressure_faces(static_cast<int32_t>(list.size()), list.data(), faces,
                                            face_nodes.data(), selection.data());
    // Cutting to the returned count makes the comparison check number, ascending order and faces
    // together.
    selection.resize(static_cast<std::size_t>(n));
    ASSERT_EQ(selection, expected) << "round " << round;
  }
}
