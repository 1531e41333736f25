// The deck writers' edge cases, run in process on variants of the small
// models: whole decks where the variant changes the deck, the exact log, and
// the write failure at every record.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "deck_capture.h"
#include "deck_channel.h"
#include "deck_channel_testing.h"
#include "deck_fixtures.h"
#include "deck_text.h"
#include "model_file/builder.h"
#include "solv.h"
#include "test_support.h"

// Array allocations made off the test's own thread (by the V2 deck writer's
// boundary search) can be made to fail: while `g_fail_countdown` is 0 or
// more, it counts down at each such nothrow allocation, and that allocation
// fails when it reaches zero; with `g_memory_comes_back` false, every nothrow
// array allocation on any thread fails from then on. The test thread sets
// them only while no search runs. All array forms go to malloc and free so
// that they stay paired.
namespace {
const std::thread::id g_test_thread = std::this_thread::get_id();
std::atomic<long> g_fail_countdown{-1};
std::atomic<bool> g_memory_comes_back{true};
std::atomic<bool> g_memory_gone{false};
}  // namespace

void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  if (g_memory_gone) return nullptr;
  if (std::this_thread::get_id() != g_test_thread && g_fail_countdown >= 0 &&
      g_fail_countdown-- == 0) {
    g_memory_gone = !g_memory_comes_back;
    return nullptr;
  }
  return std::malloc(size ? size : 1);
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using model_file::build_binp;
using model_file::ElementGroupRecord;
using model_file::LoadGroupRecord;
using model_file::ModelFile;
using test_support::deck_of;
using test_support::expect_same_text;
using test_support::log_of;
using test_support::read_file;
using test_support::ScratchDir;
using test_support::small_v1_model;
using test_support::small_v1_records;
using test_support::small_v2_model;
using test_support::small_v2_records;
using test_support::write_file;

namespace {

using Records = std::vector<std::string>;

struct Conversion {
  int32_t result = 0;
  bool deck_written = false;
  std::string deck;
  std::string log;
};

// Converts a model file with the deck writer of its solver type.
Conversion convert(const ModelFile& model, const ConversionOptions& options = {}) {
  ScratchDir dir;
  write_file(dir.file("m.BINP"), build_binp(model));
  Conversion c;
  const auto writer = model.solver_type == 0 ? write_solv1 : write_solv2;
  c.result = writer(dir.file("m.BINP"), dir.file("m.INP"), dir.file("m.log"), options);
  c.deck_written = std::filesystem::exists(dir.file("m.INP"));
  if (c.deck_written) c.deck = read_file(dir.file("m.INP"));
  c.log = read_file(dir.file("m.log"));
  return c;
}

// Turns the run of records that starts with `first` and holds `count`
// records into `replacement`.
Records replaced(Records records, const std::string& first, size_t count,
                 const Records& replacement) {
  const auto at = std::find(records.begin(), records.end(), first);
  EXPECT_NE(at, records.end()) << first;
  if (at == records.end()) return records;
  const auto end = at + static_cast<std::ptrdiff_t>(count);
  records.insert(records.erase(at, end), replacement.begin(), replacement.end());
  return records;
}

// The records before the first one that starts with `keyword`.
Records before(const Records& records, const std::string& keyword) {
  Records out;
  for (const auto& r : records) {
    if (r.compare(0, keyword.size(), keyword) == 0) break;
    out.push_back(r);
  }
  return out;
}

Records starting_with(const Records& records, const std::string& keyword) {
  Records out;
  for (const auto& r : records)
    if (r.compare(0, keyword.size(), keyword) == 0) out.push_back(r);
  return out;
}

Records records_of(const std::string& deck) {
  Records out;
  for (auto line : test_support::lines_of(deck)) {
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0)
      line.resize(line.size() - 2);
    out.push_back(line);
  }
  return out;
}

const char* const kStart = "\n--- DATA CONVERTER START ---\n";
const char* const kWriteError = "\n### ERROR!! ###\nOT-NAME is Write-Error !\n";
const char* const kComplete = "--- DATA CONVERTER COMPLETE ---\n\n";

std::string counts_log(const std::string& nodes, const std::string& solids,
                       const std::string& shells) {
  return log_of({kStart, "   nNodes = " + nodes + "\n", "   nSolid(nRubb) = " + solids + "\n",
                 "   nShell = " + shells + "\n"});
}

std::string counts_of_small_models() { return counts_log("5", "2(1)", "2"); }

std::string v2_log_through_stage(int stages_logged,
                                 const std::string& counts = counts_of_small_models()) {
  std::string log = counts + log_of({"\n--- SET SOLID FLAG COMPLETE ---\n"});
  for (int s = 1; s <= stages_logged; ++s)
    log += log_of({"WRITE " + std::to_string(s) + " COMPLETE\n"});
  return log;
}

const std::string kV2Success = v2_log_through_stage(5) + log_of({kComplete});

// The pressure group of the small V2 model: its NLOAD, two TBLLD and two
// PRESS records.
const char* const kPressureHeader = "NLOAD    3    2         2";

Records pressure_records(int faces, const Records& press) {
  Records out = {"NLOAD    3    2" + std::string(9 - std::to_string(faces).size(), ' ') + " " +
                     std::to_string(faces),
                 "TBLLD  0.0000000E+00  0.1000000E+01", "TBLLD  0.4000000E+01  0.1000000E+01"};
  out.insert(out.end(), press.begin(), press.end());
  return out;
}

const char* const kControlsV1[] = {
    "CNTRL INIT  0 1 0.000E+00 0.000E+00 0.000E+00         0       0               100       0.        0.     0.000",
    "CNTR2     0.000    0  0  0   0",
};
const char* const kControlsV2[] = {
    "CNTRL0000   0 0 0.000E+00 0.000E+00 0.100E+01         0       0               100       0.     3000.     0.000",
    "CNTR2     0.000    0  0  0   0  0",
};

}  // namespace

// A model with every count 0: the fixed cards of each generation and nothing
// else.
TEST(DeckEdges, EmptyModels) {
  for (int32_t solver_type : {0, 1}) {
    SCOPED_TRACE(solver_type);
    ModelFile m;
    m.solver_type = solver_type;
    const bool v2 = solver_type == 1;
    const Conversion c = convert(m);
    EXPECT_EQ(c.result, 1);
    const char* const* controls = v2 ? kControlsV2 : kControlsV1;
    expect_same_text(c.deck,
                     deck_of({
                         v2 ? "TITLE ZRv2.0 for VELDRIMANO KOSTEV V11.0"
                            : "TITLE ZRv1.0 for VELDRIMANO KOSTEV V11.0",
                         "CNTND              0",
                         v2 ? "CNTEL         0         0         0         0         0"
                            : "CNTEL         0         0         0",
                         controls[0],
                         controls[1],
                         "CNTR3         0    0    0    0    0    0    0    0",
                         "PRPLT     00       0 0.00000000E+00",
                         "PRPL2     0000000000000         0",
                         "CNTLP         0    0",
                         "CNTPR   02 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00",
                         "NGLD     0",
                         "NGLK     0",
                         "END  ",
                     }));
    std::string log =
        log_of({kStart, "   nNodes = 0\n", "   nSolid(nRubb) = 0(0)\n", "   nShell = 0\n"});
    if (v2)
      log +=
          log_of({"\n--- SET SOLID FLAG COMPLETE ---\n", "WRITE 1 COMPLETE\n", "WRITE 2 COMPLETE\n",
                  "WRITE 3 COMPLETE\n", "WRITE 4 COMPLETE\n", "WRITE 5 COMPLETE\n"});
    EXPECT_EQ(c.log, log + log_of({kComplete}));
  }
}

// Lists whose entries hold nothing of their own (a truss table without
// points, load groups of every kind without curve or nodes, a link group
// without nodes, an element group without members, a body without
// triangles): the record holds no array for them, and each gets its header
// cards alone.
TEST(DeckEdges, EntriesWithoutEntries) {
  for (int32_t solver_type : {0, 1}) {
    SCOPED_TRACE(solver_type);
    ModelFile m;
    m.solver_type = solver_type;
    m.trussTableNo = {1};
    m.trussNodes = {0, 0};
    m.trussTables = {{{}, {}}};
    for (int32_t kind : {0, 1, 2, 3}) {
      LoadGroupRecord g;
      g.kind = kind;
      m.loadGroups.push_back(g);
    }
    m.linkGroups = {{{}, {}, {1, 0, 0, 0, 0, 0}}};
    m.elementGroups = {{5, {}, {}, {1, 2, 3}, {}, {}}};
    m.hasBodies = 1;
    m.bodies = {{7, {}, {}}};
    const bool v2 = solver_type == 1;
    const char* const* controls = v2 ? kControlsV2 : kControlsV1;
    Records expected = {v2 ? "TITLE ZRv2.0 for VELDRIMANO KOSTEV V11.0"
                           : "TITLE ZRv1.0 for VELDRIMANO KOSTEV V11.0",
                        "CNTND              0"};
    if (v2)
      expected.insert(expected.end(), {"CNTEL         0         0         0         0         1",
                                       "TRUSS         1         1         1"});
    else
      expected.push_back("CNTEL         0         0         0");
    expected.insert(expected.end(),
                    {controls[0], controls[1], "CNTR3         0    0    0    0    0    0    0    0",
                     "PRPLT     00       0 0.00000000E+00", "PRPL2     0000000000000         0",
                     "CNTLP         0    0",
                     "CNTPR   02 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00"});
    if (v2) expected.insert(expected.end(), {"PROPT   15         1", "TRSTB    1    0"});
    expected.insert(expected.end(),
                    {"NGLD     4", "NLOAD    1    0         0", "NLOAD    2    0         0",
                     "NLOAD    3    0         0", "NLOAD    4    0         0", "NGLK     1",
                     "NPLNK    1      0"});
    if (v2) expected.push_back("VEL      1 0.10000000E+01 0.20000000E+01 0.30000000E+01");
    expected.insert(expected.end(), {"NBODY    1", "BODY     7         0", "END  "});
    const Conversion c = convert(m);
    EXPECT_EQ(c.result, 1);
    expect_same_text(c.deck, deck_of(expected));
  }
}

// Without rubber every solid is a SOLID card with a solid PROPT card; with
// only rubber every solid is a RUBB card with a rubber PROPT card, numbered
// from 1 for solid 0.
TEST(DeckEdges, RubberCountAtItsLimits) {
  const Records base = small_v2_records();
  ModelFile none = small_v2_model();
  none.nRubb = 0;
  Records expected = replaced(base, "CNTEL         1         2         1         1         2", 1,
                              {"CNTEL         2         2         1         0         2"});
  expected = replaced(expected, "RUBB          1         2         3         4         5", 1,
                      {"SOLID         2         2         3         4         5    4"});
  expected = replaced(
      expected,
      "PROPT01501         1 5.000E-01 2.500E-01 1.500E+00 7.500E-01 1.000E+00 1.250E+00 2.750E+00 3.000E+00 2.500E+00",
      0,
      {"PROPT224*2         2 1.000E-01-5.000E-01 0.000E+00 1.500E-07-1.235E+03 1.000E+01 2.500E+00-3.000E+00 1.188E+00"});
  expected = replaced(
      expected,
      "PROPT220 4         1 1.500E-07-1.235E+03 0.000E+00-5.000E-01                     2.500E+00-3.000E+00",
      1, {});
  Conversion c = convert(none);
  EXPECT_EQ(c.result, 1);
  expect_same_text(c.deck, deck_of(expected));

  ModelFile all = small_v2_model();
  all.nRubb = 2;
  expected = replaced(base, "CNTEL         1         2         1         1         2", 1,
                      {"CNTEL         0         2         1         2         2"});
  expected = replaced(expected, "SOLID         1         1         2         3         4    4", 2,
                      {"RUBB          1         1         2         3         4",
                       "RUBB          2         2         3         4         5"});
  expected = replaced(
      expected,
      "PROPT11372         1 2.000E+00 1.000E+00 6.000E+00 3.000E+00 4.000E+00 5.000E+00 1.100E+01 1.200E+01 1.000E+01",
      1, {});
  expected = replaced(
      expected,
      "PROPT220 4         1 1.500E-07-1.235E+03 0.000E+00-5.000E-01                     2.500E+00-3.000E+00",
      1,
      {"PROPT110 4         1 3.000E+00 4.000E+00 6.000E+00 1.000E+00                     1.100E+01 1.200E+01",
       "PROPT220 4         2 1.500E-07-1.235E+03 0.000E+00-5.000E-01                     2.500E+00-3.000E+00"});
  c = convert(all);
  EXPECT_EQ(c.result, 1);
  expect_same_text(c.deck, deck_of(expected));
}

// A solid takes the number of the last group that lists it; a number above 9
// does not fit its one column.
TEST(DeckEdges, GroupNumbersOnPropertyCards) {
  struct Case {
    const char* what;
    int groups;
    std::vector<std::pair<int, int>> solid_members;  // (group, solid), groups from 1
    std::vector<std::pair<int, int>> shell_members;  // (group, shell)
    Records propt;                                   // the solid, shell and rubber PROPT cards
  };
  const Case cases[] = {
      {"groups 2 and 5 list solid 0, none the rubber solid",
       5,
       {{2, 0}, {5, 0}},
       {{3, 1}},
       {"PROPT15372         1 2.000E+00 1.000E+00 6.000E+00 3.000E+00 4.000E+00 5.000E+00 1.100E+01 1.200E+01 1.000E+01",
        "PROPT00501         1 5.000E-01 2.500E-01 1.500E+00 7.500E-01 1.000E+00 1.250E+00 2.750E+00 3.000E+00 2.500E+00",
        "PROPT93*91         2-2.000E+02-1.000E+02-6.000E+02-3.000E+02-4.000E+02-5.000E+02-1.100E+03-1.200E+03-1.000E+03",
        "PROPT200 4         1 1.500E-07-1.235E+03 0.000E+00-5.000E-01                     2.500E+00-3.000E+00"}},
      {"groups 10 and 12",
       12,
       {{9, 0}, {12, 1}},
       {{10, 0}, {1, 1}},
       {"PROPT19372         1 2.000E+00 1.000E+00 6.000E+00 3.000E+00 4.000E+00 5.000E+00 1.100E+01 1.200E+01 1.000E+01",
        "PROPT0*501         1 5.000E-01 2.500E-01 1.500E+00 7.500E-01 1.000E+00 1.250E+00 2.750E+00 3.000E+00 2.500E+00",
        "PROPT91*91         2-2.000E+02-1.000E+02-6.000E+02-3.000E+02-4.000E+02-5.000E+02-1.100E+03-1.200E+03-1.000E+03",
        "PROPT2*0 4         1 1.500E-07-1.235E+03 0.000E+00-5.000E-01                     2.500E+00-3.000E+00"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelFile m = small_v2_model();
    m.elementGroups.assign(static_cast<size_t>(k.groups), ElementGroupRecord{});
    for (auto [g, s] : k.solid_members) m.elementGroups[g - 1].solidMembers.push_back(s);
    for (auto [g, s] : k.shell_members) m.elementGroups[g - 1].shellMembers.push_back(s);
    const Conversion c = convert(m);
    EXPECT_EQ(c.result, 1);
    const Records records = records_of(c.deck);
    Records propt;
    for (const auto& r : starting_with(records, "PROPT"))
      if (r[9] != '5') propt.push_back(r);  // truss cards carry no group
    EXPECT_EQ(propt, k.propt);
    // One VEL card per group, numbered from 1.
    const Records vel = starting_with(records, "VEL  ");
    ASSERT_EQ(vel.size(), static_cast<size_t>(k.groups));
    EXPECT_EQ(vel.back(), (k.groups < 10 ? "VEL      " : "VEL     ") + std::to_string(k.groups) +
                              " 0.00000000E+00 0.00000000E+00 0.00000000E+00");
  }
}

// Which boundary faces a pressure group's node list selects, in face order.
TEST(DeckEdges, PressureFaces) {
  struct Case {
    const char* what;
    std::vector<int32_t> nodes;
    Records pressure;
  };
  const Case cases[] = {
      {"no face whole (node 9 is no mesh node)", {0, 1, 4, 9}, pressure_records(0, {})},
      {"the whole boundary",
       {4, 3, 2, 1, 0},
       pressure_records(6, {"PRESS         1         2         3 0.25000000E+01",
                            "PRESS         1         3         4 0.25000000E+01",
                            "PRESS         1         4         2 0.25000000E+01",
                            "PRESS         2         4         5 0.25000000E+01",
                            "PRESS         2         5         3 0.25000000E+01",
                            "PRESS         3         5         4 0.25000000E+01"})},
      // every entry counts once: node 1 three times covers each face it is on
      {"one node three times",
       {1, 1, 1},
       pressure_records(4, {"PRESS         1         2         3 0.25000000E+01",
                            "PRESS         1         4         2 0.25000000E+01",
                            "PRESS         2         4         5 0.25000000E+01",
                            "PRESS         2         5         3 0.25000000E+01"})},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelFile m = small_v2_model();
    m.loadGroups[2].itemNodes = k.nodes;
    const Conversion c = convert(m);
    EXPECT_EQ(c.result, 1);
    expect_same_text(c.deck, deck_of(replaced(small_v2_records(), kPressureHeader, 5, k.pressure)));
    EXPECT_EQ(c.log, kV2Success);
  }
}

// A load group of a kind the deck has no card for, between two valid groups:
// V2 numbers the valid ones 1 and 2, writes the deck through the velocities
// and then reports the write error.
TEST(DeckEdges, UnknownLoadKindBetweenValidGroups) {
  ModelFile m = small_v2_model();
  LoadGroupRecord odd;
  odd.kind = -2;
  odd.curveTime = {0};
  odd.curveValue = {1};
  odd.itemNodes = {1};
  for (auto& values : odd.itemValues) values = {1};
  m.loadGroups = {m.loadGroups[0], odd, m.loadGroups[1]};
  const Conversion c = convert(m);
  EXPECT_EQ(c.result, -1);
  Records expected = replaced(small_v2_records(), "NGLD     4", 1, {"NGLD     3"});
  expected = replaced(expected, kPressureHeader, 9, {});  // the pressure and directional groups
  expected = before(expected, "SPLNK");
  expect_same_text(c.deck, deck_of(expected));
  EXPECT_EQ(c.log, v2_log_through_stage(4) + log_of({kWriteError}));
}

// A contact section with body pairs but no body: no NBODY and no CBODY card.
TEST(DeckEdges, BodyPairsWithoutBodies) {
  for (int32_t solver_type : {0, 1}) {
    SCOPED_TRACE(solver_type);
    ModelFile m = solver_type == 0 ? small_v1_model() : small_v2_model();
    m.bodies.clear();
    const Records full = solver_type == 0 ? small_v1_records() : small_v2_records();
    Records expected = before(full, "NBODY");
    expected.push_back("END  ");
    const Conversion c = convert(m);
    EXPECT_EQ(c.result, 1);
    expect_same_text(c.deck, deck_of(expected));
  }
}

// The k-th record write fails, for every k: the deck holds the k - 1 records
// before it, the log the progress up to the failed stage and the Write-Error
// message; so too when worker threads format the cards in chunks of a few
// records.
TEST(DeckEdges, WriteFailureAtEveryRecord) {
  for (const ConversionOptions& t : test_support::kThreadings) {
    for (int32_t solver_type : {0, 1}) {
      const ModelFile model = solver_type == 0 ? small_v1_model() : small_v2_model();
      const Records full = solver_type == 0 ? small_v1_records() : small_v2_records();
      const size_t stage4 = before(full, "KUKAN").size();  // V2: records of stages 1 to 3
      for (size_t k = 1; k <= full.size(); ++k) {
        SCOPED_TRACE(test_support::threading_name(t) + ", solver type " +
                     std::to_string(solver_type) + ", record " + std::to_string(k) + ": " +
                     full[k - 1]);
        deck_arm_faults({.failing_record = static_cast<int64_t>(k)});
        const Conversion c = convert(model, t);
        deck_arm_faults({});
        EXPECT_EQ(c.result, -1);
        EXPECT_EQ(c.deck, deck_of(Records(full.begin(),
                                          full.begin() + static_cast<std::ptrdiff_t>(k - 1))));
        const std::string progress =
            solver_type == 0 ? counts_of_small_models() : v2_log_through_stage(k <= stage4 ? 2 : 4);
        EXPECT_EQ(c.log, progress + log_of({kWriteError}));
      }
    }
  }
}

// The boundary search runs beside stages 1 to 3, and each of its allocations
// is made to fail in turn. When the memory comes back, the search is made
// again on the writer's thread after stage 3 and the deck is whole. When it
// does not, the run ends where a failed search always has: after "WRITE 3
// COMPLETE", with stages 1 to 3 in the deck and nothing leaked (the sanitizer
// build checks leaks).
TEST(DeckEdges, BoundarySearchWithoutMemory) {
  const ConversionOptions two_workers{2, 0};  // the search on a thread of its own
  const Records stages123 = before(small_v2_records(), "KUKAN");
  for (const bool comes_back : {true, false}) {
    SCOPED_TRACE(comes_back ? "memory comes back" : "memory does not come back");
    long k = 0;
    for (;; ++k) {
      g_memory_comes_back = comes_back;
      g_fail_countdown = k;
      const Conversion c = convert(small_v2_model(), two_workers);
      const bool failed_one = g_fail_countdown < 0;
      g_fail_countdown = -1;
      g_memory_gone = false;
      if (!failed_one || comes_back) {
        SCOPED_TRACE(k);
        EXPECT_EQ(c.result, 1);
        EXPECT_EQ(c.deck, deck_of(small_v2_records()));
        EXPECT_EQ(c.log, kV2Success);
        if (!failed_one) break;
        continue;
      }
      SCOPED_TRACE(k);
      EXPECT_EQ(c.result, -1);
      EXPECT_EQ(c.deck, deck_of(stages123));
      EXPECT_EQ(c.log,
                v2_log_through_stage(3) + log_of({"\n### ERROR!! Extract Surface Error !\n"}));
    }
    EXPECT_GE(k, 4);  // the working arrays and the two results
  }
}

// 10,000 nodes and one load group of three FORCE items, nothing else: the
// NODE card (62 bytes a record) spans several chunks of kLargeChunk records,
// which worker threads hand to the file one by one, while one thread buffers
// the whole card.
constexpr int64_t kLargeChunk = 1200;

ModelFile many_nodes_model(int32_t solver_type) {
  ModelFile f;
  f.solver_type = solver_type;
  for (int i = 0; i < 10000; ++i) f.nodeXyz.insert(f.nodeXyz.end(), {0.25f * i, 1.0f, -0.5f});
  LoadGroupRecord load;
  load.itemNodes = {0, 1, 2};
  for (auto& values : load.itemValues) values = {1.0f, 2.0f, 3.0f};
  f.loadGroups.push_back(load);
  return f;
}

// The log of a deck that failed at a check point: V1 logs no stages, V2 the
// stages logged before that check point.
std::string write_error_log(int32_t solver_type, const std::string& counts, int v2_stages) {
  return (solver_type == 0 ? counts : v2_log_through_stage(v2_stages, counts)) +
         log_of({kWriteError});
}

// A deck whose records cannot reach the disk is not reported as written, and
// it fails at the first check point however many workers format its cards:
// no card counts as written before its records reached the file.
TEST(DeckEdges, FullDeviceEndsWithWriteError) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no writable /dev/full";
  const std::string many_counts = counts_log("10000", "0(0)", "0");
  for (const int32_t workers : {1, 2, 4}) {
    const ConversionOptions threading{workers, kLargeChunk};
    for (int32_t solver_type : {0, 1}) {
      const struct {
        ModelFile model;
        std::string counts;
      } models[] = {
          {solver_type == 0 ? small_v1_model() : small_v2_model(), counts_of_small_models()},
          {many_nodes_model(solver_type), many_counts},
      };
      for (const auto& m : models) {
        SCOPED_TRACE(std::to_string(workers) + " worker(s), solver type " +
                     std::to_string(solver_type) + ", " + m.counts);
        ScratchDir dir;
        write_file(dir.file("m.BINP"), build_binp(m.model));
        const auto writer = solver_type == 0 ? write_solv1 : write_solv2;
        EXPECT_EQ(writer(dir.file("m.BINP"), "/dev/full", dir.file("m.log"), threading), -1);
        EXPECT_EQ(read_file(dir.file("m.log")), write_error_log(solver_type, m.counts, 2));
      }
    }
  }
}

// A disk that fills up while the deck is written (the channel's seam: the
// file takes `room` bytes, the write past them is short, the next fails).
// The deck fails at the check point of the first card whose bytes did not
// fit and ends at its last whole record; log, result and deck are the same
// on one worker (records buffered) and on several (chunks straight to the
// file).
TEST(DeckEdges, FullDiskFailsAtTheSameCheckPointOnAnyNumberOfWorkers) {
  const std::string counts = counts_log("10000", "0(0)", "0");
  for (int32_t solver_type : {0, 1}) {
    const ModelFile model = many_nodes_model(solver_type);
    const Conversion clean = convert(model);
    ASSERT_EQ(clean.result, 1);
    const std::string& deck = clean.deck;
    const std::size_t nodes = deck.find("NODE ");
    const std::size_t chunk_edge = nodes + kLargeChunk * 62;
    ASSERT_EQ(deck.substr(chunk_edge - 2, 7), "\r\nNODE ");
    const struct {
      const char* what;
      std::size_t room;
      int v2_stages;  // logged before the failed check point
    } cases[] = {
        {"nothing fits", 0, 2},
        {"inside the first NODE record", nodes + 20, 2},
        {"inside a chunk of NODE", nodes + 5000 * 62 + 31, 2},
        {"at a chunk edge", chunk_edge, 2},
        {"one byte past a chunk edge", chunk_edge + 1, 2},
        {"at the end of the NODE card", deck.find("CNTEL"), 2},
        {"inside NGLD", deck.find("NGLD") + 3, 4},
        {"inside END", deck.size() - 4, 4},
        {"all but the last byte", deck.size() - 1, 4},
    };
    for (const int32_t workers : {1, 2, 4}) {
      const ConversionOptions threading{workers, kLargeChunk};
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(workers) +
                     " worker(s), solver type " + std::to_string(solver_type));
        deck_arm_faults({.room = static_cast<int64_t>(c.room)});
        const Conversion failed = convert(model, threading);
        deck_arm_faults({});
        EXPECT_EQ(failed.result, -1);
        const std::size_t lf = c.room == 0 ? std::string::npos : deck.rfind('\n', c.room - 1);
        expect_same_text(failed.deck, lf == std::string::npos ? "" : deck.substr(0, lf + 1));
        EXPECT_EQ(failed.log, write_error_log(solver_type, counts, c.v2_stages));
      }
    }
  }
}

// Models that break what the deck writers rely on are refused like an
// unreadable file, before any deck is opened.
TEST(DeckEdges, ModelsWithoutAMeaningfulDeckAreRefused) {
  struct Case {
    const char* what;
    int32_t solver_type;
    void (*change)(ModelFile&);
  };
  const Case cases[] = {
      {"negative rubber count", 1, [](ModelFile& m) { m.nRubb = -1; }},
      {"more rubber than solids", 1, [](ModelFile& m) { m.nRubb = 3; }},
      {"solid member past the last solid", 1,
       [](ModelFile& m) { m.elementGroups[1].solidMembers = {2}; }},
      {"negative solid member", 1,
       [](ModelFile& m) {
         m.elementGroups[0].solidMembers = {0, -1};
       }},
      {"shell member past the last shell", 1,
       [](ModelFile& m) { m.elementGroups[0].shellMembers = {2}; }},
      {"V1 pressure group with nodes", 0,
       [](ModelFile& m) {
         m.loadGroups[1].kind = 2;
         m.loadGroups[1].pressure = 1;
       }},
      {"V1 directional group with nodes", 0,
       [](ModelFile& m) {
         m.loadGroups[1].kind = 3;
         m.loadGroups[1].itemValues[0].resize(m.loadGroups[1].itemNodes.size());
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ModelFile m = k.solver_type == 0 ? small_v1_model() : small_v2_model();
    k.change(m);
    ScratchDir dir;
    write_file(dir.file("m.BINP"), build_binp(m));
    const auto writer = k.solver_type == 0 ? write_solv1 : write_solv2;
    EXPECT_EQ(writer(dir.file("m.BINP"), dir.file("m.INP"), dir.file("m.log"), {}), -1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("m.INP")));
    EXPECT_EQ(read_file(dir.file("m.log")),
              log_of({kStart, "\n### ERROR!! ###\nIN-NAME(" + dir.file("m.BINP") +
                                  ") is not [.BINP] format !\n"}));
  }
}

// Shell members are not looked at when the model has no shells; V1 groups of
// pressure and directional kind without nodes get their header and curve.
TEST(DeckEdges, AcceptedNearTheRefusals) {
  ModelFile v2 = small_v2_model();
  v2.shellAttr1.clear();
  v2.shellAttr2.clear();
  v2.shellConn.clear();
  v2.shellThickness.clear();
  for (auto& extra : v2.shellExtra) extra.clear();
  v2.elementGroups[0].shellMembers = {7, -3};
  Conversion c = convert(v2);
  EXPECT_EQ(c.result, 1);
  EXPECT_TRUE(starting_with(records_of(c.deck), "SHELL").empty());

  ModelFile v1 = small_v1_model();
  LoadGroupRecord pressure;
  pressure.kind = 2;
  pressure.curveTime = {1};
  pressure.curveValue = {2};
  pressure.pressure = 7;
  LoadGroupRecord directional;
  directional.kind = 3;
  directional.dirA = 4;
  v1.loadGroups = {pressure, directional};
  c = convert(v1);
  EXPECT_EQ(c.result, 1);
  const Records all = records_of(c.deck);
  const auto from = std::find(all.begin(), all.end(), "NGLD     2");
  ASSERT_NE(from, all.end());
  EXPECT_EQ(Records(from, from + 5), (Records{"NGLD     2", "NLOAD    1    1         0",
                                              "TBLLD  0.1000000E+01  0.2000000E+01",
                                              "NLOAD    2    0         0", "NGLK     3"}));
}

// A load curve of more than 12 points is written whole.
TEST(DeckEdges, LongLoadCurve) {
  const Records curve = {
      "NLOAD    1   13         1",           "TBLLD  0.1000000E+01 -0.5000000E+00",
      "TBLLD  0.2000000E+01 -0.1000000E+01", "TBLLD  0.3000000E+01 -0.1500000E+01",
      "TBLLD  0.4000000E+01 -0.2000000E+01", "TBLLD  0.5000000E+01 -0.2500000E+01",
      "TBLLD  0.6000000E+01 -0.3000000E+01", "TBLLD  0.7000000E+01 -0.3500000E+01",
      "TBLLD  0.8000000E+01 -0.4000000E+01", "TBLLD  0.9000000E+01 -0.4500000E+01",
      "TBLLD  0.1000000E+02 -0.5000000E+01", "TBLLD  0.1100000E+02 -0.5500000E+01",
      "TBLLD  0.1200000E+02 -0.6000000E+01", "TBLLD  0.1300000E+02 -0.6500000E+01",
  };
  for (int32_t solver_type : {0, 1}) {
    SCOPED_TRACE(solver_type);
    ModelFile m = solver_type == 0 ? small_v1_model() : small_v2_model();
    LoadGroupRecord& g = m.loadGroups[0];
    g.curveTime.clear();
    g.curveValue.clear();
    for (int p = 1; p <= 13; ++p) {
      g.curveTime.push_back(p);
      g.curveValue.push_back(-0.5 * p);
    }
    const Conversion c = convert(m);
    EXPECT_EQ(c.result, 1);
    const Records full = solver_type == 0 ? small_v1_records() : small_v2_records();
    const size_t old_points = solver_type == 0 ? 3 : 2;
    const std::string header =
        solver_type == 0 ? "NLOAD    1    3         1" : "NLOAD    1    2         1";
    expect_same_text(c.deck, deck_of(replaced(full, header, 1 + old_points, curve)));
  }
}
