/*
 * Checks the life cycle of a BinpModel record. init_model brings it to an empty state, the group
 * allocators or read_binp fill it, and release_element_members or release_model free part or all
 * of it. The tests pin down which counts each call clears and which it leaves, because a count can
 * outlive the array it describes. owned_arrays turns a record into a list of the arrays it holds,
 * so an empty list stands for a fully released record.
 */
#include "model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "binp_reader.h"
#include "model_file/builder.h"
#include "test_support.h"

namespace {

using test_support::owned_arrays;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each count gets its own nonzero value, so a cleared field can be told from a kept one. Two
// arrays are set first, so the empty list shows that init_model drops what was there.
TEST(InitModel, NullsArraysAndClearsTheOwnershipCountsOnly) {
  BinpModel m;
  m.nNodes = 7;
  m.nTruss = 3;
  m.nTrussTables = 4;
  m.nLoadGroups = 5;
  m.nLinkGroups = 6;
  m.nElementGroups = 8;
  m.nBodies = 9;
  m.nBodyPairs = 10;
  m.controlBlock.cntrlInt1 = 11;
  m.nodeXyz.reset(new float[3]);
  m.loadGroups.reset(new LoadGroup[2]);
  init_model(&m);
  EXPECT_THAT(owned_arrays(m), IsEmpty());
  EXPECT_EQ(m.nTruss, 0);
  EXPECT_EQ(m.nTrussTables, 0);
  EXPECT_EQ(m.nLoadGroups, 0);
  EXPECT_EQ(m.nLinkGroups, 0);
  EXPECT_EQ(m.nElementGroups, 0);
  EXPECT_EQ(m.nBodies, 0);
  // Left for the reader.
  EXPECT_EQ(m.nNodes, 7);
  EXPECT_EQ(m.nBodyPairs, 10);
  EXPECT_EQ(m.controlBlock.cntrlInt1, 11);
}

// The three group allocators behave alike; each row names one.
struct Allocator {
  const char* name;
  int32_t (*alloc)(BinpModel*, int32_t);
  // Pointer to the member that alloc sets, so one loop can read the matching count as m.*a.count.
  int32_t BinpModel::*count;
  bool (*allocated)(const BinpModel&);
};
const Allocator kAllocators[] = {
    {"load", alloc_load_groups, &BinpModel::nLoadGroups,
     [](const BinpModel& m) { return m.loadGroups != nullptr; }},
    {"link", alloc_link_groups, &BinpModel::nLinkGroups,
     [](const BinpModel& m) { return m.linkGroups != nullptr; }},
    {"element", alloc_element_groups, &BinpModel::nElementGroups,
     [](const BinpModel& m) { return m.elementGroups != nullptr; }},
};

TEST(AllocGroups, CountZeroAllocatesNothing) {
  for (const auto& a : kAllocators) {
    SCOPED_TRACE(a.name);
    BinpModel m;
    init_model(&m);
    // After init_model the count is already 0. The stale 5 makes the check below prove that a call
    // with zero writes the count too.
    m.*a.count = 5;
    EXPECT_EQ(a.alloc(&m, 0), 1);
    EXPECT_EQ(m.*a.count, 0);
    EXPECT_FALSE(a.allocated(m));
  }
}

TEST(AllocGroups, NegativeCountFailsAndKeepsTheCount) {
  for (const auto& a : kAllocators) {
    SCOPED_TRACE(a.name);
    BinpModel m;
    init_model(&m);
    EXPECT_EQ(a.alloc(&m, -1), -1);
    EXPECT_EQ(m.*a.count, 0);
    EXPECT_FALSE(a.allocated(m));
    // A failure after a successful call leaves no array behind either.
    ASSERT_EQ(a.alloc(&m, 3), 1);
    EXPECT_EQ(a.alloc(&m, -2), -1);
    // The old array is gone but the count still says 3, so after a failed call the count must not
    // be used to index the groups.
    EXPECT_EQ(m.*a.count, 3);
    EXPECT_FALSE(a.allocated(m));
    release_model(&m);
  }
}

TEST(AllocGroups, NewRecordsAreCleared) {
  BinpModel m;
  init_model(&m);
  ASSERT_EQ(alloc_load_groups(&m, 3), 1);
  ASSERT_EQ(alloc_link_groups(&m, 2), 1);
  ASSERT_EQ(alloc_element_groups(&m, 2), 1);
  EXPECT_EQ(m.nLoadGroups, 3);
  EXPECT_EQ(m.nLinkGroups, 2);
  EXPECT_EQ(m.nElementGroups, 2);
  for (int32_t i = 0; i < 3; ++i) {
    const LoadGroup& g = m.loadGroups[i];
    EXPECT_EQ(g.kind, 0);
    EXPECT_EQ(g.dirA, 0);
    EXPECT_EQ(g.dirB, 0);
    EXPECT_EQ(g.curveTime, nullptr);
    EXPECT_EQ(g.curveValue, nullptr);
    EXPECT_EQ(g.itemNodes, nullptr);
    for (const auto& values : g.itemValues) EXPECT_EQ(values, nullptr);
    EXPECT_EQ(g.arrays, nullptr);
  }
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(m.linkGroups[i].linkNodes, nullptr);
    EXPECT_EQ(m.elementGroups[i].solidMembers, nullptr);
    EXPECT_EQ(m.elementGroups[i].shellMembers, nullptr);
  }
  release_model(&m);
}

TEST(ReleaseBuffer, NullSlotAddressOrNullSlotChangesNothing) {
  // The element type is spelled out because it cannot be deduced from nullptr.
  release_buffer<int32_t>(nullptr);
  std::unique_ptr<int32_t[]> empty;
  release_buffer(&empty);
  EXPECT_EQ(empty, nullptr);
  std::unique_ptr<int32_t[]> faces(new int32_t[6]);
  release_buffer(&faces);
  EXPECT_EQ(faces, nullptr);
}

// The record read from a model file with every section filled.
bool read_full_model(BinpModel& m) {
  test_support::ScratchDir dir;
  const std::string name = dir.file("full.binp");
  test_support::write_file(name, model_file::build_binp(model_file::full_model_file()));
  // This must come before the read, since the other tests rely on the reader filling a record that
  // starts empty.
  init_model(&m);
  return read_binp(name.c_str(), m) == 1;
}

TEST(ReleaseModel, FreesEverythingAndKeepsTheCounts) {
  BinpModel m;
  ASSERT_TRUE(read_full_model(m));
  // Without this check an empty read would let the test pass with nothing to free.
  ASSERT_THAT(owned_arrays(m), ::testing::Not(IsEmpty()));

  release_model(&m);
  EXPECT_THAT(owned_arrays(m), IsEmpty());
  // Only the truss table count drops to 0; the group, body and node counts keep the values that
  // were read.
  EXPECT_EQ(m.nTrussTables, 0);
  EXPECT_EQ(m.nLoadGroups, 5);
  EXPECT_EQ(m.nLinkGroups, 2);
  EXPECT_EQ(m.nElementGroups, 3);
  EXPECT_EQ(m.nBodies, 3);
  EXPECT_EQ(m.nNodes, 6);

  // The counts are still nonzero while the arrays are null, so release_model cannot walk an array
  // on the strength of its count alone.
  release_model(&m);  // a released record may be released again
  EXPECT_THAT(owned_arrays(m), IsEmpty());
}

TEST(ReleaseModel, TableCountWithoutTrussesFreesNoTable) {
  model_file::ModelFile f;
  f.nTrussTables = 4;
  test_support::ScratchDir dir;
  const std::string name = dir.file("tables.binp");
  test_support::write_file(name, model_file::build_binp(f));
  BinpModel m;
  init_model(&m);
  ASSERT_EQ(read_binp(name.c_str(), m), 1);
  // The reader keeps the count of 4 although no table array exists, so a nonzero count does not
  // imply an array.
  EXPECT_EQ(m.nTrussTables, 4);
  EXPECT_EQ(m.trussTables, nullptr);
  release_model(&m);
  EXPECT_EQ(m.nTrussTables, 0);
  EXPECT_THAT(owned_arrays(m), IsEmpty());
}

// The member lists go; the groups and every other block stay.
TEST(ReleaseModel, ElementMembersFreeOnlyTheirOwnBlocks) {
  BinpModel m;
  ASSERT_TRUE(read_full_model(m));
  // Taken before the member lists are freed and compared unchanged afterwards. owned_arrays
  // therefore does not report those lists, and the loop below checks them group by group.
  const std::vector<std::string> expected = owned_arrays(m);
  ASSERT_TRUE(m.elementGroups[0].solidMembers);

  const float velocity = m.elementGroups[0].velocity[0];
  release_element_members(&m);
  EXPECT_EQ(owned_arrays(m), expected);
  for (int32_t g = 0; g < m.nElementGroups; ++g) {
    EXPECT_EQ(m.elementGroups[g].solidMembers, nullptr);
    EXPECT_EQ(m.elementGroups[g].shellMembers, nullptr);
  }
  EXPECT_EQ(m.elementGroups[0].velocity[0], velocity);
  release_model(&m);
  EXPECT_THAT(owned_arrays(m), IsEmpty());
}

TEST(OwnedArrays, NamesWhatARecordHolds) {
  BinpModel m;
  init_model(&m);
  m.shellExtra[6].reset(new Cell[1]);
  // The one inner pointer is null, so only the outer array is expected in the list. ElementsAre
  // also fixes the order of the names.
  m.bodyTriNodes.reset(new std::unique_ptr<int32_t[]>[1]);
  EXPECT_THAT(owned_arrays(m), ElementsAre("shellExtra[6]", "bodyTriNodes"));
}

}  // namespace
