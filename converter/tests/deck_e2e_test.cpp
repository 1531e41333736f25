// Whole decks and logs of the real zandrel program, for the small models of
// both solver generations that carry every card kind of their decks.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "block_model.h"
#include "deck_fixtures.h"
#include "deck_text.h"
#include "model_file/builder.h"
#include "test_support.h"

using model_file::build_binp;
using test_support::deck_of;
using test_support::expect_same_text;
using test_support::log_of;
using test_support::read_file;
using test_support::run_with_address_space;
using test_support::run_zandrel;
using test_support::ScratchDir;
using test_support::small_v1_model;
using test_support::small_v1_records;
using test_support::small_v2_model;
using test_support::small_v2_records;
using test_support::write_file;

namespace {

// Builds the part of the log that both generations share: the data check, then the converter's
// start and the model counts. The counts are written out here, so this fits only models with 5
// nodes, 2 solids of which 1 is rubber, and 2 shells. A test that changes those numbers needs its
// own text.
std::string run_log_start(const char* generation) {
  return log_of({"\n--- DATA CHECK START ---\n", generation, "\n--- DATA CHECK COMPLETE ---\n\n",
                 "\n--- DATA CONVERTER START ---\n", "   nNodes = 5\n", "   nSolid(nRubb) = 2(1)\n",
                 "   nShell = 2\n"});
}

}  // namespace

// Each generation's small model converts to its whole deck and log.
TEST(DeckEndToEnd, DeckAndLogOfEachGeneration) {
  struct Case {
    model_file::ModelFile model;
    std::vector<std::string> records;
    std::string log;
  };
  const Case cases[] = {
      {small_v1_model(), small_v1_records(),
       run_log_start("\n SOLVER-TYPE = V1\n") + log_of({"--- DATA CONVERTER COMPLETE ---\n\n"})},
      {small_v2_model(), small_v2_records(),
       run_log_start("\n SOLVER-TYPE = V2\n") +
           log_of({"\n--- SET SOLID FLAG COMPLETE ---\n", "WRITE 1 COMPLETE\n",
                   "WRITE 2 COMPLETE\n", "WRITE 3 COMPLETE\n", "WRITE 4 COMPLETE\n",
                   "WRITE 5 COMPLETE\n", "--- DATA CONVERTER COMPLETE ---\n\n"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model.solver_type == 0 ? "V1" : "V2");
    ScratchDir dir;
    write_file(dir.file("m.BINP"), build_binp(c.model));
    const auto r = run_zandrel({"m.BINP", "m.INP", "m.log"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.stderr_text, "");
    expect_same_text(read_file(dir.file("m.INP")), deck_of(c.records));
    EXPECT_EQ(read_file(dir.file("m.log")), c.log);
  }
}

// An existing longer file of the deck's name keeps nothing behind the new
// records; the default names work the same way.
TEST(DeckEndToEnd, DefaultNamesReplaceAnOlderDeck) {
  ScratchDir dir;
  write_file(dir.file("EXEC.BINP"), build_binp(small_v2_model()));
  // Without truncation, x's would remain after the END record and the comparison below would fail.
  write_file(dir.file("EXEC.INP"), std::string(100000, 'x'));
  const auto r = run_zandrel({}, dir.path());
  EXPECT_EQ(r.status, 0);
  expect_same_text(read_file(dir.file("EXEC.INP")), deck_of(small_v2_records()));
  EXPECT_NE(read_file(dir.file("zandrel.log")).find("--- DATA CONVERTER COMPLETE ---"),
            std::string::npos);
}

// A failing deck writer's own message is followed by the one that names it.
TEST(DeckEndToEnd, FailingWriterIsNamedInTheLog) {
  ScratchDir dir;
  auto v2 = small_v2_model();
  v2.loadGroups[1].kind = -1;  // no card for it in a V2 deck
  write_file(dir.file("v2.BINP"), build_binp(v2));
  auto r = run_zandrel({"v2.BINP", "v2.INP", "v2.log"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(read_file(dir.file("v2.log")),
            run_log_start("\n SOLVER-TYPE = V2\n") +
                log_of({"\n--- SET SOLID FLAG COMPLETE ---\n", "WRITE 1 COMPLETE\n",
                        "WRITE 2 COMPLETE\n", "WRITE 3 COMPLETE\n", "WRITE 4 COMPLETE\n",
                        "\n### ERROR!! ###\nOT-NAME is Write-Error !\n",
                        "\n### ERROR!! ###\n FUNC [write_solv2] failed\n"}));

  write_file(dir.file("v1.BINP"), build_binp(small_v1_model()));
  r = run_zandrel({"v1.BINP", "no/such/folder/v1.INP", "v1.log"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(read_file(dir.file("v1.log")),
            run_log_start("\n SOLVER-TYPE = V1\n") +
                log_of({"\n### ERROR!! ###\nOT-NAME(no/such/folder/v1.INP) is Open-Error !\n",
                        "\n### ERROR!! ###\n FUNC [write_solv1] failed\n"}));
}

// AddressSanitizer reserves terabytes of address space for its shadow memory,
// so no program of such a build runs under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kShadowMemory = true;
#elif defined(__has_feature)
constexpr bool kShadowMemory = __has_feature(address_sanitizer);
#else
constexpr bool kShadowMemory = false;
#endif

// Worker threads add their buffers and small stacks, and where a thread or its
// memory cannot be had its work runs on the calling thread: at every
// address-space limit at which a model converts on one thread, it converts
// with four workers too, to the same deck. The block is large enough that its
// cards cross several chunks and the boundary search gets a thread of its own.
// The limits go up 1 MiB at a time from the least one at which one thread
// converts it, over more than five default thread stacks would take: where
// the room left is enough for a worker's stack, or for the search beside the
// writer, but then not for the rest of the run, some step shows it.
TEST(DeckEndToEnd, WorkersConvertWhereverOneThreadDoes) {
  if (kShadowMemory) GTEST_SKIP() << "AddressSanitizer build: no address-space limit can hold it";
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const int32_t generation : {1, 2}) {
    SCOPED_TRACE("V" + std::to_string(generation));
    ScratchDir dir;
    BlockOptions block;
    block.nx = block.ny = block.nz = 16;
    block.generation = generation;
    write_file(dir.file("m.BINP"), build_binp(block_model(block)));
    const auto deck_with = [&](int workers, std::size_t address_space) {
      std::filesystem::remove(dir.file("m.INP"));
      const int status = run_with_address_space(
          ZANDREL_WORKERS_EXE, {std::to_string(workers), "m.BINP", "m.INP", "m.log"}, dir.path(),
          address_space);
      return status == 0 ? read_file(dir.file("m.INP")) : "status " + std::to_string(status);
    };
    const std::string reference = deck_with(1, std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(reference.ends_with("END  \r\n"));

    // The least limit at which one thread converts the model, to 64 KiB.
    std::size_t fails = 1 * kMiB, converts = 1024 * kMiB;
    ASSERT_EQ(deck_with(1, converts), reference);
    ASSERT_NE(deck_with(1, fails), reference);
    while (converts - fails > 64 * 1024) {
      const std::size_t middle = (fails + converts) / 2;
      (deck_with(1, middle) == reference ? converts : fails) = middle;
    }

    std::vector<std::size_t> failed;  // MiB above the one-thread need
    for (std::size_t above = 0; above <= 40; ++above) {
      const std::size_t limit = converts + above * kMiB;
      if (deck_with(4, limit) != reference && deck_with(1, limit) == reference)
        failed.push_back(above);
    }
    std::string list;
    for (const std::size_t above : failed) list += " +" + std::to_string(above);
    EXPECT_TRUE(failed.empty()) << "one thread needs " << converts / 1024
                                << " KiB; four workers fail at (MiB above):" << list;
  }
}

// A run that finds no memory for the deck's buffer has a deck that cannot be
// opened: status 255, the Open-Error message and the writer's failure in the
// log, no deck file made; never an abort. So at the limits from the least one
// at which a model converts down by half the buffer's 1 MiB, where the model
// is read but the buffer does not fit. (zandrel_workers with 0 workers is
// zandrel itself.)
TEST(DeckEndToEnd, NoMemoryForTheDeckIsADeckThatCannotBeOpened) {
  if (kShadowMemory) GTEST_SKIP() << "AddressSanitizer build: no address-space limit can hold it";
  constexpr std::size_t kKiB = 1024;
  for (const int32_t generation : {1, 2}) {
    SCOPED_TRACE("V" + std::to_string(generation));
    ScratchDir dir;
    write_file(dir.file("m.BINP"),
               build_binp(generation == 1 ? small_v1_model() : small_v2_model()));
    const auto run_with = [&](std::size_t address_space) {
      std::filesystem::remove(dir.file("m.INP"));
      std::filesystem::remove(dir.file("m.log"));
      return run_with_address_space(ZANDREL_WORKERS_EXE, {"0", "m.BINP", "m.INP", "m.log"},
                                    dir.path(), address_space);
    };
    std::size_t fails = 1024 * kKiB, converts = 1024 * 1024 * kKiB;
    ASSERT_EQ(run_with(converts), 0);
    ASSERT_NE(run_with(fails), 0);
    while (converts - fails > 64 * kKiB) {
      const std::size_t middle = (fails + converts) / 2;
      (run_with(middle) == 0 ? converts : fails) = middle;
    }
    const std::string writer = generation == 1 ? "write_solv1" : "write_solv2";
    const std::string refused =
        run_log_start(generation == 1 ? "\n SOLVER-TYPE = V1\n" : "\n SOLVER-TYPE = V2\n") +
        log_of({"\n### ERROR!! ###\nOT-NAME(m.INP) is Open-Error !\n",
                "\n### ERROR!! ###\n FUNC [" + writer + "] failed\n"});
    for (std::size_t below = 64 * kKiB; below <= 512 * kKiB; below += 64 * kKiB) {
      SCOPED_TRACE(std::to_string((converts - below) / kKiB) + " KiB");
      EXPECT_EQ(run_with(converts - below), 255);
      EXPECT_EQ(read_file(dir.file("m.log")), refused);
      EXPECT_FALSE(std::filesystem::exists(dir.file("m.INP")));
    }
  }
}
