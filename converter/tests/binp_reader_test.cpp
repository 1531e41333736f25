#include "binp_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <type_traits>

#include "model_file/builder.h"
#include "test_support.h"

// Allocation probe for this test program: every operator new records the size
// asked for (the largest, the number of requests and their sum), and a
// request above kAllocationLimit fails as an exhausted heap would, so a
// reader that trusted a hostile count shows up without taking the memory.
namespace alloc_probe {
constexpr size_t kAllocationLimit = size_t{64} << 20;
std::atomic<size_t> largest{0};
std::atomic<size_t> requests{0};
std::atomic<size_t> bytes{0};

void reset() {
  largest = 0;
  requests = 0;
  bytes = 0;
}

void* allocate(size_t n) noexcept {
  size_t seen = largest.load();
  while (n > seen && !largest.compare_exchange_weak(seen, n)) {
  }
  ++requests;
  bytes += n;
  if (n > kAllocationLimit) return nullptr;
  return std::malloc(n == 0 ? 1 : n);
}
void* allocate_or_throw(size_t n) {
  if (void* p = allocate(n)) return p;
  throw std::bad_alloc();
}
}  // namespace alloc_probe

void* operator new(size_t n) { return alloc_probe::allocate_or_throw(n); }
void* operator new[](size_t n) { return alloc_probe::allocate_or_throw(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return alloc_probe::allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return alloc_probe::allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using model_file::build_binp;
using model_file::full_model_file;
using model_file::kSizingCounts;
using model_file::model_file_of;
using model_file::ModelFile;
using test_support::owned_arrays;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes `bytes` as a model file and reads it into a cleared record.
class ReadBinp : public ::testing::Test {
 protected:
  int32_t read(const std::string& bytes) {
    test_support::write_file(path_, bytes);
    init_model(&model_);
    alloc_probe::reset();
    return read_binp(path_.c_str(), model_);
  }
  int32_t read(const ModelFile& f) { return read(build_binp(f)); }

  // The record holds what the file holds: rebuilt from the record, the file
  // comes out byte for byte (`expected` without trailing bytes).
  void expect_read_back(const ModelFile& f) {
    ModelFile without_trailing = f;
    without_trailing.trailing.clear();
    const std::string expected = build_binp(without_trailing);
    const std::string actual = build_binp(model_file_of(model_));
    ASSERT_EQ(actual.size(), expected.size());
    const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin());
    EXPECT_TRUE(diff.first == actual.end())
        << "first difference at byte " << (diff.first - actual.begin());
  }

  void TearDown() override { release_model(&model_); }

  test_support::ScratchDir dir_;
  std::string path_ = dir_.file("model.binp");
  BinpModel model_;
};

template <class T>
T at(const std::string& bytes, size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

// The builder's layout, checked at offsets counted by hand: 1 node, 1 solid,
// 1 truss with a one-point table, 1 interval entry, one directional force
// group, one body with one triangle and one body pair.
TEST(BinpBuilder, WritesTheFileLayout) {
  ModelFile f;
  f.solver_type = 1;
  f.nodeXyz = {1.5f, 2.5f, 3.5f};
  f.solidAttr1 = {11};
  f.solidAttr2 = {12};
  f.solidConn = {0, 0, 0, 0};
  f.trussTableNo = {13};
  f.trussNodes = {0, 0};
  f.controlBlock.cntrlInt2 = 21;
  f.controlBlock.cntrlReal1 = 0.125;
  f.controlBlock.prpltReal1 = 0.25;
  f.controlBlock.cntrlReal3 = 0.5;
  f.controlBlock.prpltInt1 = 22;
  f.controlBlock.prpl2Flags[0] = 23;
  f.controlBlock.cntrlMode = 24;
  for (int k = 0; k < kExtraArrays; ++k) f.solidExtra[k] = {Cell::of(int32_t{30 + k})};
  f.trussTables = {{{}, {0.75, 1.75}}};
  f.spareReal = 4.5;
  f.kukanValue = {5.5};
  f.kukanInt = {31};
  model_file::LoadGroupRecord g;
  g.kind = 3;
  g.curveTime = {6.5};
  g.curveValue = {7.5};
  g.dirA = 41;
  g.dirB = 42;
  g.itemNodes = {0};
  g.itemValues[0] = {8.5f};
  f.loadGroups = {g};
  f.hasBodies = 1;
  f.bodies = {{51, {}, {0, 0, 0}}};
  f.bodyPairs = {52, 53};
  f.bodyPairValue1 = {9.5f};
  f.bodyPairValue2 = {10.5f};

  const std::string b = build_binp(f);
  ASSERT_EQ(b.size(), 500u);
  EXPECT_EQ(b.substr(0, 8), std::string("EXE100\0\0", 8));
  EXPECT_EQ(at<int32_t>(b, 8), 1);       // solver_type
  EXPECT_EQ(at<int32_t>(b, 12), 1);      // nNodes
  EXPECT_EQ(at<int32_t>(b, 16), 1);      // nSolid
  EXPECT_EQ(at<int32_t>(b, 24), 0);      // nShell
  EXPECT_EQ(at<int32_t>(b, 36), 1);      // nTruss
  EXPECT_EQ(at<float>(b, 40), 1.5f);     // nodeXyz
  EXPECT_EQ(at<int32_t>(b, 52), 11);     // solidAttr1
  EXPECT_EQ(at<int32_t>(b, 56), 12);     // solidAttr2
  EXPECT_EQ(at<int32_t>(b, 76), 13);     // trussTableNo
  EXPECT_EQ(at<int32_t>(b, 88), 21);     // control block: cntrlInt2
  EXPECT_EQ(at<double>(b, 108), 0.125);  // cntrlReal1
  EXPECT_EQ(at<double>(b, 132), 0.25);   // prpltReal1
  EXPECT_EQ(at<double>(b, 168), 0.5);    // cntrlReal3
  EXPECT_EQ(at<int32_t>(b, 232), 22);    // prpltInt1, after cntr3Int6
  EXPECT_EQ(at<int32_t>(b, 236), 23);    // prpl2Flags[0]
  EXPECT_EQ(at<int32_t>(b, 292), 24);    // cntrlMode, last word of the block
  EXPECT_EQ(at<int32_t>(b, 296), 30);    // solidExtra[0]
  EXPECT_EQ(at<int32_t>(b, 340), 41);    // solidExtra[11]
  EXPECT_EQ(at<int32_t>(b, 344), 1);     // nTrussTables
  EXPECT_EQ(at<int32_t>(b, 348), 1);     // point count of table 0
  EXPECT_EQ(at<double>(b, 360), 1.75);   // its second value
  EXPECT_EQ(at<double>(b, 368), 4.5);    // spareReal
  EXPECT_EQ(at<int32_t>(b, 376), 1);     // nKukan
  EXPECT_EQ(at<double>(b, 380), 5.5);    // kukanValue
  EXPECT_EQ(at<int32_t>(b, 388), 31);    // kukanInt
  EXPECT_EQ(at<int32_t>(b, 392), 1);     // load group count
  EXPECT_EQ(at<int32_t>(b, 396), 3);     // kind
  EXPECT_EQ(at<double>(b, 412), 7.5);    // curveValue
  EXPECT_EQ(at<int32_t>(b, 420), 1);     // nItems
  EXPECT_EQ(at<int32_t>(b, 424), 41);    // dirA, before the nodes
  EXPECT_EQ(at<float>(b, 436), 8.5f);    // itemValues[0]
  EXPECT_EQ(at<int32_t>(b, 448), 1);     // hasBodies, after two zero group counts
  EXPECT_EQ(at<int32_t>(b, 456), 1);     // nBodies, after nContactPairs 0
  EXPECT_EQ(at<int32_t>(b, 460), 51);    // body id
  EXPECT_EQ(at<int32_t>(b, 480), 1);     // nBodyPairs
  EXPECT_EQ(at<int32_t>(b, 488), 53);    // second entry of the pair
  EXPECT_EQ(at<float>(b, 496), 10.5f);   // bodyPairValue2
}

TEST_F(ReadBinp, SmallestFileIs280Bytes) {
  const std::string bytes = build_binp(ModelFile{});
  ASSERT_EQ(bytes.size(), 280u);
  EXPECT_EQ(read(bytes), 1);
  // No entries, no blocks: not even the node and solid arrays are allocated.
  EXPECT_EQ(alloc_probe::requests.load(), 0u);
  EXPECT_THAT(owned_arrays(model_), IsEmpty());

  EXPECT_EQ(read(bytes.substr(0, 279)), -1);
  EXPECT_THAT(owned_arrays(model_), IsEmpty());
}

TEST_F(ReadBinp, Signature) {
  struct Case {
    std::string magic;
    int32_t result;
  };
  const Case cases[] = {
      {std::string("EXE100\xff\x00", 8), 1},  // the last two bytes may hold anything
      {std::string("EXE10X\0\0", 8), -1},
      {std::string("exe100\0\0", 8), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magic);
    ModelFile f;
    f.magic = c.magic;
    EXPECT_EQ(read(f), c.result);
    if (c.result == 1)
      EXPECT_EQ(std::string(model_.magic, 8), c.magic);
    else
      EXPECT_THAT(owned_arrays(model_), IsEmpty());
    release_model(&model_);
  }
  // Shorter than the signature field.
  EXPECT_EQ(read("EXE10"), -1);
  EXPECT_EQ(read(""), -1);
}

TEST_F(ReadBinp, FileThatCannotBeOpenedLeavesTheRecordUntouched) {
  init_model(&model_);
  model_.nNodes = 77;
  EXPECT_EQ(read_binp(dir_.file("missing.binp").c_str(), model_), 0);
  EXPECT_EQ(model_.nNodes, 77);
}

// Only a regular file is a model file: a FIFO (its open does not wait for a
// writer), a device and anything else that cannot tell its length is refused
// before its first byte is read; a folder cannot be opened as a file.
TEST_F(ReadBinp, OnlyARegularFileIsRead) {
  namespace fs = std::filesystem;
  test_support::write_file(dir_.file("m.binp"), build_binp(ModelFile{}));
  ASSERT_EQ(::mkfifo(dir_.file("fifo").c_str(), 0600), 0);
  fs::create_directory(dir_.path() / "folder");
  fs::create_symlink("m.binp", dir_.path() / "to-model");
  fs::create_symlink("fifo", dir_.path() / "to-fifo");
  struct Case {
    std::string name;
    int32_t result;
  };
  const Case cases[] = {
      {dir_.file("to-model"), 1}, {dir_.file("fifo"), -1},  {dir_.file("to-fifo"), -1},
      {"/dev/zero", -1},          {dir_.file("folder"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init_model(&model_);
    model_.nNodes = 77;
    EXPECT_EQ(read_binp(c.name.c_str(), model_), c.result);
    if (c.result != 1) {
      EXPECT_EQ(model_.nNodes, 77);  // not a byte of it was read
      EXPECT_THAT(owned_arrays(model_), IsEmpty());
    }
    release_model(&model_);
  }
}

TEST_F(ReadBinp, FullModelIsReadWhole) {
  const ModelFile f = full_model_file();
  ASSERT_EQ(read(f), 1);
  expect_read_back(f);

  const BinpModel& m = model_;
  EXPECT_EQ(m.solver_type, 1);
  EXPECT_EQ(m.nRubb, 1);
  EXPECT_EQ(m.controlBlock.prpltInt1, 110);
  EXPECT_EQ(m.controlBlock.cntrlMode, 0);
  EXPECT_EQ(m.solidExtra[6][2].i32(), 62);
  EXPECT_EQ(m.shellExtra[0][1].f32(), -0.375f);
  EXPECT_EQ(m.trussTableLen[0], 3);
  EXPECT_EQ(m.trussTables[0][5], 300.0);
  EXPECT_EQ(m.nKukan, 3);
  EXPECT_EQ(m.kukanInt[2], 30);

  ASSERT_EQ(m.nLoadGroups, 5);
  const LoadGroup& force = m.loadGroups[0];
  EXPECT_EQ(force.itemValues[5][1], -6.0f);
  // Pressure: one value for the group; the value arrays a kind does not hold
  // are null.
  const LoadGroup& pressure = m.loadGroups[2];
  EXPECT_EQ(pressure.nItems, 4);
  EXPECT_EQ(pressure.itemNodes[3], 3);
  EXPECT_EQ(pressure.itemValues[0][0], 2.5f);
  const LoadGroup& directional = m.loadGroups[3];
  EXPECT_EQ(directional.dirA, 1);
  EXPECT_EQ(directional.dirB, 2);
  EXPECT_EQ(directional.itemValues[0][1], 8.5f);
  for (int k = 1; k < 6; ++k) {
    EXPECT_EQ(pressure.itemValues[k], nullptr);
    EXPECT_EQ(directional.itemValues[k], nullptr);
  }
  EXPECT_EQ(force.dirA, 0);
  // Kind -1 carries six value arrays like kinds 0 and 1.
  EXPECT_EQ(m.loadGroups[4].kind, -1);
  EXPECT_EQ(m.loadGroups[4].itemValues[5][0], 15.0f);

  EXPECT_EQ(m.linkGroups[1].dof[5], 1);
  EXPECT_EQ(m.elementGroups[1].velocity[0], -1.0f);
  EXPECT_EQ(m.elementGroups[2].shellMembers, nullptr);
  EXPECT_EQ(m.contactPairs[3], 4);
  EXPECT_EQ(m.bodyTriCount[1], 0);
  EXPECT_EQ(m.bodyTriNodes[1], nullptr);  // no triangles, no list
  EXPECT_EQ(m.bodyTriNodes[2][2], 5);
  EXPECT_EQ(m.bodyPairValue2[1], 0.4f);
}

TEST_F(ReadBinp, BytesAfterTheLastItemAreIgnored) {
  ModelFile f;
  f.trailing = "\x01\x02\x03 any bytes";
  EXPECT_EQ(read(f), 1);
  ModelFile full = full_model_file();
  full.trailing = std::string(100, '\xff');
  ASSERT_EQ(read(full), 1);
  expect_read_back(full);
}

TEST_F(ReadBinp, EveryCutOfAFullFileIsRefused) {
  const std::string bytes = build_binp(full_model_file());
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_EQ(read(bytes.substr(0, length)), -1);
    ASSERT_THAT(owned_arrays(model_), IsEmpty());
  }
}

// Arrays far larger than the reader's buffer, between small items, read whole
// and refused when cut anywhere. A load curve that long puts the group's node
// count, which the reader looks up before it reads the curve, beyond the
// buffer too.
TEST_F(ReadBinp, LargeArraysBetweenSmallItems) {
  ModelFile f = full_model_file();
  f.nodeXyz.clear();
  for (int i = 0; i < 3 * 30'001; ++i) f.nodeXyz.push_back(i * 0.5f);
  f.bodies[0].triNodes.clear();
  for (int i = 0; i < 3 * 9'001; ++i) f.bodies[0].triNodes.push_back(i);
  f.linkGroups[0].linkNodes.assign(20'003, 7);
  model_file::LoadGroupRecord& directional = f.loadGroups[3];
  for (int i = 0; i < 3'001; ++i) {
    directional.curveTime.push_back(i);
    directional.curveValue.push_back(-i);
  }
  const std::string bytes = build_binp(f);
  ASSERT_EQ(read(bytes), 1);
  expect_read_back(f);
  EXPECT_EQ(model_.nodeXyz[3 * 30'001 - 1], (3 * 30'001 - 1) * 0.5f);
  EXPECT_EQ(model_.bodyTriNodes[0][3 * 9'001 - 1], 3 * 9'001 - 1);
  EXPECT_EQ(model_.loadGroups[3].curveValue[3'001], -3'000.0);
  EXPECT_EQ(model_.loadGroups[3].itemValues[0][1], 8.5f);
  for (size_t length = 0; length < bytes.size(); length += 4099) {
    SCOPED_TRACE(length);
    ASSERT_EQ(read(bytes.substr(0, length)), -1);
    ASSERT_THAT(owned_arrays(model_), IsEmpty());
  }
}

TEST_F(ReadBinp, TrussTables) {
  // Without trusses the file holds no tables: spareReal follows the count.
  ModelFile no_trusses;
  no_trusses.nTrussTables = 2;
  no_trusses.trussTables = {{{}, {1, 2}}, {{}, {3, 4}}};  // not written
  no_trusses.spareReal = 6.25;
  ASSERT_EQ(build_binp(no_trusses).size(), 280u);
  ASSERT_EQ(read(no_trusses), 1);
  EXPECT_EQ(model_.nTrussTables, 2);
  EXPECT_EQ(model_.spareReal, 6.25);
  EXPECT_EQ(model_.trussTableLen, nullptr);
  EXPECT_EQ(model_.trussTables, nullptr);

  // Trusses without tables: no table arrays.
  ModelFile no_tables;
  no_tables.trussTableNo = {1, 1, 1};
  no_tables.trussNodes = {0, 0, 0, 0, 0, 0};
  ASSERT_EQ(read(no_tables), 1);
  EXPECT_EQ(model_.nTrussTables, 0);
  EXPECT_EQ(model_.trussTableLen, nullptr);
  EXPECT_EQ(model_.trussTables, nullptr);

  // An empty table has no block.
  ModelFile empty_table = no_tables;
  empty_table.trussTables = {{{}, {}}, {{}, {1, 2}}};
  ASSERT_EQ(read(empty_table), 1);
  expect_read_back(empty_table);
  EXPECT_EQ(model_.trussTables[0], nullptr);
  EXPECT_EQ(model_.trussTables[1][1], 2.0);
}

TEST_F(ReadBinp, LoadGroupLayouts) {
  model_file::LoadGroupRecord empty_pressure;  // still carries its one value
  empty_pressure.kind = 2;
  empty_pressure.pressure = 4.5f;
  model_file::LoadGroupRecord long_curve;  // more than 12 points are carried whole
  long_curve.kind = 0;
  for (int i = 0; i < 20; ++i) {
    long_curve.curveTime.push_back(i);
    long_curve.curveValue.push_back(i * 0.5);
  }
  model_file::LoadGroupRecord empty_force;
  ModelFile f;
  f.loadGroups = {empty_pressure, long_curve, empty_force};
  f.linkGroups = {{{}, {9}, {1, 2, 3, 4, 5, 6}}};
  ASSERT_EQ(read(f), 1);
  expect_read_back(f);
  EXPECT_EQ(model_.loadGroups[0].itemValues[0][0], 4.5f);
  EXPECT_EQ(model_.loadGroups[0].itemNodes, nullptr);
  EXPECT_EQ(model_.loadGroups[1].nCurve, 20);
  EXPECT_EQ(model_.loadGroups[1].curveValue[19], 9.5);
  EXPECT_EQ(model_.loadGroups[2].itemValues[5], nullptr);
  EXPECT_EQ(model_.linkGroups[0].linkNodes[0], 9);
}

// Every list has an entry without entries of its own: nothing is allocated
// for those, and the record still gives back the file.
TEST_F(ReadBinp, ArraysOfNoEntriesAreNull) {
  ModelFile f;
  f.trussTableNo = {1};
  f.trussNodes = {0, 0};
  f.trussTables = {{{}, {}}};
  for (const int32_t kind : {0, 1, 2, 3, -1}) {
    model_file::LoadGroupRecord g;
    g.kind = kind;
    g.pressure = 1.5f;  // written for kind 2 only
    f.loadGroups.push_back(g);
  }
  f.linkGroups = {{{}, {}, {1, 0, 0, 0, 0, 0}}};
  f.elementGroups = {{5, {}, {}, {1, 2, 3}, {}, {}}};
  f.hasBodies = 1;
  f.bodies = {{7, {}, {}}};
  ASSERT_EQ(read(f), 1);
  expect_read_back(f);
  EXPECT_THAT(
      owned_arrays(model_),
      ElementsAre("trussTableNo", "trussNodes", "trussTableLen", "trussTables", "loadGroups",
                  "linkGroups", "elementGroups", "bodyId", "bodyTriCount", "bodyTriNodes"));
  EXPECT_EQ(model_.trussTables[0], nullptr);
  for (int32_t g = 0; g < model_.nLoadGroups; ++g) {
    const LoadGroup& load = model_.loadGroups[g];
    SCOPED_TRACE(load.kind);
    EXPECT_EQ(load.curveTime, nullptr);
    EXPECT_EQ(load.curveValue, nullptr);
    EXPECT_EQ(load.itemNodes, nullptr);
    // Only a pressure group holds a value without nodes: its pressure.
    const bool pressure = load.kind == 2;
    EXPECT_EQ(load.arrays != nullptr, pressure);
    EXPECT_EQ(load.itemValues[0] != nullptr, pressure);
    for (int k = 1; k < 6; ++k) EXPECT_EQ(load.itemValues[k], nullptr);
  }
  EXPECT_EQ(model_.loadGroups[2].itemValues[0][0], 1.5f);
  EXPECT_EQ(model_.linkGroups[0].linkNodes, nullptr);
  EXPECT_EQ(model_.elementGroups[0].solidMembers, nullptr);
  EXPECT_EQ(model_.elementGroups[0].shellMembers, nullptr);
  EXPECT_EQ(model_.bodyTriNodes[0], nullptr);
}

// The bytes operator new[] asks for `n` records of type T: a type with a
// destructor keeps its count in front of them.
template <class T>
size_t records_of(int32_t n) {
  return sizeof(T) * static_cast<size_t>(n) +
         (std::is_trivially_destructible_v<T> ? 0 : sizeof(size_t));
}

// What the reader allocates for a thousand small records: the records
// themselves, and for each one block of exactly its entries' bytes, or none
// when it has no entries. A count also keeps the least bytes of the records
// it announces from the arrays of those before them, so a file that holds
// little never makes the reader allocate for more.
TEST_F(ReadBinp, AllocationsFollowTheEntries) {
  constexpr int32_t n = 1000;
  const auto load_groups = [](const model_file::LoadGroupRecord& g) {
    ModelFile f;
    f.loadGroups.assign(n, g);
    return f;
  };
  const auto trusses = [](std::vector<double> points) {
    ModelFile f;
    f.trussTableNo = {1};
    f.trussNodes = {0, 0};
    f.trussTables.assign(n, {{}, std::move(points)});
    return f;
  };
  model_file::LoadGroupRecord pressure;
  pressure.kind = 2;
  model_file::LoadGroupRecord one_node;
  one_node.curveTime = {0.5};
  one_node.curveValue = {1.5};
  one_node.itemNodes = {3};
  for (auto& values : one_node.itemValues) values = {2.5f};
  model_file::LoadGroupRecord directional;
  directional.kind = 3;
  directional.itemNodes = {1, 2};
  directional.itemValues[0] = {3.5f, 4.5f};
  ModelFile links;
  links.linkGroups.assign(n, {});
  ModelFile elements;
  elements.elementGroups.assign(n, {});
  ModelFile bodies;
  bodies.hasBodies = 1;
  bodies.bodies.assign(n, {});
  // The first record's array would take the bytes of all n records.
  model_file::LoadGroupRecord long_curve;
  long_curve.curveTime.assign(12 * n / 16, 0.0);
  long_curve.curveValue.assign(12 * n / 16, 0.0);
  ModelFile announced_loads;
  announced_loads.nLoadGroups = n;
  announced_loads.loadGroups = {long_curve};
  ModelFile announced_tables = trusses({});
  announced_tables.nTrussTables = n;
  announced_tables.trussTables = {{{}, std::vector<double>(2 * n / 4, 0.0)}};
  ModelFile announced_links;
  announced_links.nLinkGroups = n;
  announced_links.linkGroups = {{{}, std::vector<int32_t>(7 * n, 0), {}}};

  const size_t truss_arrays = 3 * sizeof(int32_t);  // trussTableNo, trussNodes
  const size_t table_records = records_of<int32_t>(n) + records_of<std::unique_ptr<double[]>>(n);
  struct Case {
    const char* name;
    ModelFile file;
    int32_t result;
    size_t requests;
    size_t bytes;
  };
  const Case cases[] = {
      {"empty load groups", load_groups({}), 1, 1, records_of<LoadGroup>(n)},
      {"pressure groups without nodes", load_groups(pressure), 1, 1 + n,
       records_of<LoadGroup>(n) + n * sizeof(float)},
      {"force groups of one curve point and one node", load_groups(one_node), 1, 1 + n,
       records_of<LoadGroup>(n) + n * (2 * sizeof(double) + sizeof(int32_t) + 6 * sizeof(float))},
      {"directional groups of two nodes", load_groups(directional), 1, 1 + n,
       records_of<LoadGroup>(n) + n * 2 * (sizeof(int32_t) + sizeof(float))},
      {"truss tables without points", trusses({}), 1, 4, truss_arrays + table_records},
      {"truss tables of one point", trusses({0.5, 1.5}), 1, 4 + n,
       truss_arrays + table_records + n * 2 * sizeof(double)},
      {"link groups without nodes", links, 1, 1, records_of<LinkGroup>(n)},
      {"element groups without members", elements, 1, 1, records_of<ElementGroup>(n)},
      {"bodies without triangles", bodies, 1, 3,
       2 * records_of<int32_t>(n) + records_of<std::unique_ptr<int32_t[]>>(n)},
      {"load groups announced, the first one's curve taking their bytes", announced_loads, -1, 1,
       records_of<LoadGroup>(n)},
      {"truss tables announced, the first one's points taking their bytes", announced_tables, -1, 4,
       truss_arrays + table_records},
      {"link groups announced, the first one's nodes taking their bytes", announced_links, -1, 1,
       records_of<LinkGroup>(n)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.file), c.result);
    const size_t requests = alloc_probe::requests, bytes = alloc_probe::bytes;
    EXPECT_EQ(requests, c.requests);
    EXPECT_EQ(bytes, c.bytes);
    if (c.result == 1) expect_read_back(c.file);
    release_model(&model_);
  }
}

TEST_F(ReadBinp, LoadGroupKindAboveThreeIsRefused) {
  ModelFile f = full_model_file();
  f.loadGroups[3].kind = 4;
  EXPECT_EQ(read(f), -1);
  EXPECT_THAT(owned_arrays(model_), IsEmpty());
}

TEST_F(ReadBinp, IntervalCountOutsideTheRecordIsRefused) {
  for (int32_t n : {-1, 12, INT32_MAX}) {
    SCOPED_TRACE(n);
    ModelFile f = full_model_file();
    f.nKukan = n;
    f.kukanValue.resize(12);
    f.kukanInt.resize(12);
    EXPECT_EQ(read(f), -1);
    EXPECT_THAT(owned_arrays(model_), IsEmpty());
  }
  ModelFile full_record;
  full_record.kukanValue.assign(11, 1.5);
  full_record.kukanInt.assign(11, 7);
  ASSERT_EQ(read(full_record), 1);
  EXPECT_EQ(model_.kukanInt[10], 7);
}

TEST_F(ReadBinp, ValuesTheDeckWritersCheckAreStoredAsRead) {
  ModelFile f = full_model_file();
  f.nRubb = 4;                            // more than nSolid
  f.elementGroups[0].solidMembers = {3};  // past the last solid
  f.elementGroups[0].shellMembers = {-1};
  f.solver_type = 9;
  ASSERT_EQ(read(f), 1);
  EXPECT_EQ(model_.nRubb, 4);
  EXPECT_EQ(model_.elementGroups[0].solidMembers[0], 3);
  EXPECT_EQ(model_.elementGroups[0].shellMembers[0], -1);
  EXPECT_EQ(model_.solver_type, 9);
}

TEST_F(ReadBinp, ContactSectionWithoutPairs) {
  ModelFile f;
  f.hasBodies = 1;
  f.bodies = {{5, {}, {}}};
  ASSERT_EQ(read(f), 1);
  EXPECT_EQ(model_.contactPairs, nullptr);
  EXPECT_EQ(model_.bodyId[0], 5);
  EXPECT_EQ(model_.bodyTriNodes[0], nullptr);
  EXPECT_EQ(model_.bodyPairs, nullptr);  // no pairs, no arrays
  EXPECT_EQ(model_.bodyPairValue2, nullptr);
}

// The counts where a negative value means "none": true when the record has
// no such data. A negative value of any other sizing count makes the file
// unreadable.
const std::map<std::string, bool (*)(const BinpModel&)> kNoneWhenNegative = {
    {"shells",
     [](const BinpModel& m) { return !m.shellAttr1 && !m.shellThickness && !m.shellExtra[11]; }},
    {"gaps-v1",
     [](const BinpModel& m) { return !m.gapV1Nodes && !m.gapV1Vector2 && !m.gapV1Value2; }},
    {"gaps-v2", [](const BinpModel& m) { return !m.gapV2Data && !m.gapV2Value2; }},
    {"trusses",
     [](const BinpModel& m) { return !m.trussTableNo && !m.trussTables && m.nTrussTables == 2; }},
    {"solid-members", [](const BinpModel& m) { return !m.elementGroups[1].solidMembers; }},
    {"shell-members", [](const BinpModel& m) { return !m.elementGroups[1].shellMembers; }},
    {"contact-pairs", [](const BinpModel& m) { return !m.contactPairs; }},
    {"triangles", [](const BinpModel& m) { return !m.bodyTriNodes[2]; }},
};

TEST_F(ReadBinp, NegativeCounts) {
  for (const auto& c : kSizingCounts) {
    SCOPED_TRACE(c.name);
    ModelFile f = full_model_file();
    c.set(f, -1);
    const auto none = kNoneWhenNegative.find(c.name);
    if (none == kNoneWhenNegative.end()) {
      EXPECT_EQ(read(f), -1);
      EXPECT_THAT(owned_arrays(model_), IsEmpty());
    } else {
      ASSERT_EQ(read(f), 1);  // the items are absent from the file
      EXPECT_TRUE(none->second(model_));
      expect_read_back(f);
      release_model(&model_);
    }
  }
}

TEST_F(ReadBinp, HugeCountsInASmallFileAllocateNothingLarge) {
  for (const int32_t n : {INT32_MAX, 100'000'000, 1'000'000}) {
    for (const auto& c : kSizingCounts) {
      SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(n));
      ModelFile f = full_model_file();
      c.set(f, n);
      EXPECT_EQ(read(f), -1);
      EXPECT_LT(alloc_probe::largest.load(), size_t{64} << 10);
      EXPECT_THAT(owned_arrays(model_), IsEmpty());
    }
  }
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ZR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// The real program's peak memory on files of millions of tiny records, in both
// generations: the records the format defines, and beyond them at most 2.5
// times the file and 64 MiB.
TEST(ModelMemory, PeakFollowsTheFile) {
#ifdef ZR_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine are not the program's own";
#endif
  struct Shape {
    const char* name;
    ModelFile file;
    int32_t copies;        // of the file's record lists
    int64_t record_bytes;  // the format's records for one copy
    bool v1_refuses;
  };
  std::vector<Shape> shapes;
  {
    ModelFile f;
    f.loadGroups = {{}};
    shapes.push_back({"empty load groups", f, 2'000'000, sizeof(LoadGroup), false});
  }
  {
    ModelFile f;
    f.trussTableNo = {1};
    f.trussNodes = {0, 0};
    f.trussTables = {{}};
    shapes.push_back({"truss tables without points", f, 6'000'000,
                      sizeof(int32_t) + sizeof(std::unique_ptr<double[]>), false});
  }
  {
    // V1 has no card for it and refuses the model, after reading it.
    ModelFile f;
    f.nodeXyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    f.solidAttr1 = {1};
    f.solidAttr2 = {1};
    f.solidConn = {0, 1, 2, 3};
    for (auto& extra : f.solidExtra) extra = {Cell::of(1.0f)};
    model_file::LoadGroupRecord pressure;
    pressure.kind = 2;
    pressure.itemNodes.assign(6'000'000, 0);
    f.loadGroups = {pressure};
    shapes.push_back({"a pressure group listing one node 6 million times", f, 1, 0, true});
  }

  test_support::ScratchDir dir;
  const std::string model = dir.file("m.BINP");
  for (auto& shape : shapes) {
    for (const int32_t solver_type : {0, 1}) {
      SCOPED_TRACE(std::string(shape.name) + (solver_type == 0 ? ", V1" : ", V2"));
      shape.file.solver_type = solver_type;
      ASSERT_TRUE(model_file::write_binp_file(shape.file, model, shape.copies));
      const auto size = static_cast<int64_t>(std::filesystem::file_size(model));
      const auto run =
          test_support::run_zandrel_for_peak({"m.BINP", "/dev/null", "m.log"}, dir.path());
      EXPECT_EQ(run.status, solver_type == 0 && shape.v1_refuses ? 255 : 0);
      const int64_t bound = shape.record_bytes * shape.copies + 5 * size / 2 + (int64_t{64} << 20);
      EXPECT_LE(run.peak_bytes, bound) << "peak " << (run.peak_bytes >> 20) << " MiB, "
                                       << static_cast<double>(run.peak_bytes) / size
                                       << " x the file of " << (size >> 20) << " MiB";
    }
  }
}

}  // namespace
