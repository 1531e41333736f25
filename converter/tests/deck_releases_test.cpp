// The release tables of the two deck writers: each frees every array of the
// record once, step by step, and no card reads an array after its step.

#include "deck_releases.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "binp_reader.h"
#include "deck_capture.h"
#include "deck_fixtures.h"
#include "deck_text.h"
#include "model_file/builder.h"
#include "solv.h"
#include "test_support.h"

// While `g_poisoning` is set, a freed array block is filled with 0xA5 bytes
// and kept until unpoison_freed(): a card that reads an array after it was
// freed (through a pointer kept from before) reads the poison, and its deck
// shows it. A read through the nulled slot ends the test with a fault.
namespace {
std::mutex g_freed_mutex;
bool g_poisoning = false;
std::vector<void*> g_freed;

void poison_freed(bool on) {
  const std::lock_guard lock(g_freed_mutex);
  g_poisoning = on;
  for (void* p : g_freed) std::free(p);
  g_freed.clear();
}
}  // namespace

void* operator new[](std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete[](void* p) noexcept {
  if (p == nullptr) return;
  const std::lock_guard lock(g_freed_mutex);
  if (g_poisoning) {
    std::memset(p, 0xA5, malloc_usable_size(p));
    g_freed.push_back(p);
  } else {
    std::free(p);
  }
}
void operator delete[](void* p, std::size_t) noexcept { operator delete[](p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete[](p); }

namespace {

using test_support::owned_arrays;

// One row of a release table: its step and, for each array it lists, the
// slot's address (null for the element groups' members) and whether it holds
// a block.
struct Row {
  int step;
  std::vector<const void*> arrays;
  std::vector<bool> held;
};

template <class T, class Deleter>
void note(Row& row, const std::unique_ptr<T[], Deleter>& slot) {
  row.arrays.push_back(&slot);
  row.held.push_back(slot != nullptr);
}

void note(Row& row, ElementMembers members) {
  bool held = false;
  for (int32_t g = 0; members.model.elementGroups && g < members.model.nElementGroups; ++g)
    held = held || members.model.elementGroups[g].solidMembers ||
           members.model.elementGroups[g].shellMembers;
  row.arrays.push_back(nullptr);
  row.held.push_back(held);
}

template <class Table>
std::vector<Row> rows_of(const Table& table, BinpModel& m, ElementTags& t) {
  std::vector<Row> rows;
  table(m, t, [&](auto step, auto&&... arrays) {
    rows.push_back({static_cast<int>(step), {}, {}});
    (note(rows.back(), arrays), ...);
  });
  return rows;
}

// Each generation's table, the flag arrays its writer makes, and its small
// model, which carries every card kind of its deck.
struct Generation {
  const char* name;
  std::vector<FlagArray ElementTags::*> tags;
  std::vector<Row> (*rows)(BinpModel&, ElementTags&);
  void (*release_after)(int step, BinpModel&, ElementTags&);
  model_file::ModelFile (*model)();
  std::vector<std::string> (*records)();
  int32_t (*write)(const std::string&, const std::string&, const std::string&,
                   const ConversionOptions&);
};

const Generation kGenerations[] = {
    {"V1",
     {&ElementTags::rubberFlag},
     [](BinpModel& m, ElementTags& t) { return rows_of(kV1Releases, m, t); },
     [](int step, BinpModel& m, ElementTags& t) {
       release_after(kV1Releases, static_cast<V1Step>(step), m, t);
     },
     test_support::small_v1_model,
     test_support::small_v1_records,
     write_solv1},
    {"V2",
     {&ElementTags::rubberFlag, &ElementTags::group_number, &ElementTags::shell_group_number},
     [](BinpModel& m, ElementTags& t) { return rows_of(kV2Releases, m, t); },
     [](int step, BinpModel& m, ElementTags& t) {
       release_after(kV2Releases, static_cast<V2Step>(step), m, t);
     },
     test_support::small_v2_model,
     test_support::small_v2_records,
     write_solv2},
};

ElementTags tags_of(const Generation& g) {
  ElementTags t;
  for (const auto tag : g.tags) t.*tag = zeroed_flags(1);
  return t;
}

bool read_model(const model_file::ModelFile& file, BinpModel& m) {
  test_support::ScratchDir dir;
  const std::string name = dir.file("m.BINP");
  test_support::write_file(name, model_file::build_binp(file));
  init_model(&m);
  return read_binp(name.c_str(), m) == 1;
}

// Every array of the record stands in the table once, and so does every flag
// array the writer makes; the rows follow the card order, one a step.
TEST(ReleaseTables, ListEveryArrayOnce) {
  for (const Generation& g : kGenerations) {
    SCOPED_TRACE(g.name);
    BinpModel m;
    ElementTags t = tags_of(g);
    std::map<const void*, int> listed;
    int last_step = -1;
    for (const Row& row : g.rows(m, t)) {
      EXPECT_GT(row.step, last_step);
      last_step = row.step;
      for (const void* array : row.arrays)
        if (array != nullptr) ++listed[array];
    }
    for_each_array(m, [&](const auto& slot, const char* name) {
      EXPECT_EQ(listed[&slot], 1) << name;
      listed.erase(&slot);
    });
    for (const auto* tag : {&t.rubberFlag, &t.group_number, &t.shell_group_number}) {
      EXPECT_EQ(listed[tag], *tag != nullptr ? 1 : 0);
      listed.erase(tag);
    }
    EXPECT_TRUE(listed.empty()) << "arrays of neither the record nor the writer";
  }
}

// Step by step, a record read from a file with every section filled loses
// what each step lists and keeps what later steps list; after the last step
// it holds nothing.
TEST(ReleaseTables, EachStepFreesItsOwnArrays) {
  for (const Generation& g : kGenerations) {
    SCOPED_TRACE(g.name);
    BinpModel m;
    ASSERT_TRUE(read_model(model_file::full_model_file(), m));
    ElementTags t = tags_of(g);
    const std::vector<Row> rows = g.rows(m, t);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      SCOPED_TRACE("after step " + std::to_string(rows[r].step));
      g.release_after(rows[r].step, m, t);
      const std::vector<Row> now = g.rows(m, t);
      for (std::size_t s = 0; s < now.size(); ++s)
        for (std::size_t a = 0; a < now[s].held.size(); ++a)
          EXPECT_EQ(now[s].held[a], s > r) << "row " << s << ", array " << a;
    }
    EXPECT_TRUE(owned_arrays(m).empty());
    release_model(&m);
  }
}

// Each writer converts its small model, with every freed block poisoned,
// into its whole deck: no card reads an array after the step that freed it.
// The model holds every array that a step after the first frees, so that
// freeing any of them too early shows; one worker makes the boundary search
// run after stage 3, when solidConn must still be there.
TEST(ReleaseTables, NoCardReadsAFreedArray) {
  for (const Generation& g : kGenerations) {
    SCOPED_TRACE(g.name);
    BinpModel m;
    ASSERT_TRUE(read_model(g.model(), m));
    ElementTags t = tags_of(g);
    const std::vector<Row> rows = g.rows(m, t);
    for (std::size_t r = 1; r < rows.size(); ++r)
      for (std::size_t a = 0; a < rows[r].held.size(); ++a)
        EXPECT_TRUE(rows[r].held[a]) << "step " << rows[r].step << ", array " << a;
    release_model(&m);

    for (const ConversionOptions& options : test_support::kThreadings) {
      SCOPED_TRACE(test_support::threading_name(options));
      test_support::ScratchDir dir;
      test_support::write_file(dir.file("m.BINP"), model_file::build_binp(g.model()));
      poison_freed(true);
      const int32_t result =
          g.write(dir.file("m.BINP"), dir.file("m.INP"), dir.file("m.log"), options);
      poison_freed(false);
      EXPECT_EQ(result, 1);
      test_support::expect_same_text(test_support::read_file(dir.file("m.INP")),
                                     test_support::deck_of(g.records()));
    }
  }
}

}  // namespace
