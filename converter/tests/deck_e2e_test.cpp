// Whole decks and logs of the real zandrel program, for the small models of
// both solver generations that carry every card kind of their decks.

#include <gtest/gtest.h>

#include <string>

#include "deck_fixtures.h"
#include "deck_text.h"
#include "model_file_builder.h"
#include "test_support.h"

using model_file::build_binp;
using test_support::deck_of;
using test_support::expect_same_text;
using test_support::log_of;
using test_support::read_file;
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

TEST(DeckEndToEnd, V1DeckAndLog) {
  ScratchDir dir;
  write_file(dir.file("m.BINP"), build_binp(small_v1_model()));
  // The names are relative and come in the order model, deck, log; they resolve inside the scratch
  // folder passed as the second argument, where the checks below read them back.
  const auto r = run_zandrel({"m.BINP", "m.INP", "m.log"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stderr_text, "");
  expect_same_text(read_file(dir.file("m.INP")), deck_of(small_v1_records()));
  // V1 logs no stage lines, so the completion line directly follows the counts.
  EXPECT_EQ(read_file(dir.file("m.log")), run_log_start("\n SOLVER-TYPE = V1\n") +
                                              log_of({"--- DATA CONVERTER COMPLETE ---\n\n"}));
}

TEST(DeckEndToEnd, V2DeckAndLog) {
  ScratchDir dir;
  write_file(dir.file("m.BINP"), build_binp(small_v2_model()));
  const auto r = run_zandrel({"m.BINP", "m.INP", "m.log"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stderr_text, "");
  expect_same_text(read_file(dir.file("m.INP")), deck_of(small_v2_records()));
  // The whole log is compared, so a stage line that is added, lost or moved fails the test even
  // when the deck is right.
  EXPECT_EQ(read_file(dir.file("m.log")),
            run_log_start("\n SOLVER-TYPE = V2\n") +
                log_of({"\n--- SET SOLID FLAG COMPLETE ---\n", "WRITE 1 COMPLETE\n",
                        "WRITE 2 COMPLETE\n", "WRITE 3 COMPLETE\n", "WRITE 4 COMPLETE\n",
                        "WRITE 5 COMPLETE\n", "--- DATA CONVERTER COMPLETE ---\n\n"}));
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
  // The model still passes the data check; the bad kind stops the writer only after its fourth
  // stage.
  v2.loadGroups[1].kind = -1;  // no card for it in a V2 deck
  write_file(dir.file("v2.BINP"), build_binp(v2));
  auto r = run_zandrel({"v2.BINP", "v2.INP", "v2.log"}, dir.path());
  // 255 is how an exit value of -1 looks to the parent process, which gets just the low eight
  // bits.
  EXPECT_EQ(r.status, 255);
  // Run in process, write_solv2 ends its log with the Write-Error message; the FUNC entry comes
  // from the program around it.
  EXPECT_EQ(read_file(dir.file("v2.log")),
            run_log_start("\n SOLVER-TYPE = V2\n") +
                log_of({"\n--- SET SOLID FLAG COMPLETE ---\n", "WRITE 1 COMPLETE\n",
                        "WRITE 2 COMPLETE\n", "WRITE 3 COMPLETE\n", "WRITE 4 COMPLETE\n",
                        "\n### ERROR!! ###\nOT-NAME is Write-Error !\n",
                        "\n### ERROR!! ###\n FUNC [write_solv2] failed\n"}));

  write_file(dir.file("v1.BINP"), build_binp(small_v1_model()));
  // The deck's folder does not exist, so the open fails. The model is read first, which is why the
  // counts still precede the error, and the message quotes the deck name as given.
  r = run_zandrel({"v1.BINP", "no/such/folder/v1.INP", "v1.log"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(read_file(dir.file("v1.log")),
            run_log_start("\n SOLVER-TYPE = V1\n") +
                log_of({"\n### ERROR!! ###\nOT-NAME(no/such/folder/v1.INP) is Open-Error !\n",
                        "\n### ERROR!! ###\n FUNC [write_solv1] failed\n"}));
}
