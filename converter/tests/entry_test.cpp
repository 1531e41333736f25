// The command line, the entry's check of the model file, and the log channel,
// run through the real program.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "log.h"
#include "test_support.h"

using test_support::read_file;
using test_support::run_zandrel;
using test_support::ScratchDir;
using test_support::write_file;

namespace {

const char kUsage[] =
    "### ERROR!! ###\n"
    "   Usage:\n"
    "        zandrel [IN-FILENAME] [OUT-FILENAME] (option LOG filename)\n"
    "    or  zandrel\n";

std::string header(const std::string& magic6_and_2, int32_t solver_type) {
  std::string b = magic6_and_2;
  for (int i = 0; i < 4; ++i) b += static_cast<char>((static_cast<uint32_t>(solver_type) >> (8 * i)) & 0xff);
  return b;
}

// The log file's form of a message: CR LF for every newline, one added.
std::string logged(const std::string& message) {
  std::string out;
  for (char c : message) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out + "\r\n";
}

}  // namespace

TEST(Entry, WrongArgumentCountPrintsUsage) {
  ScratchDir dir;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"a"}, {"a", "b", "c", "d"}, {"a", "b", "c", "d", "e"}}) {
    const auto r = run_zandrel(args, dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.stderr_text, kUsage);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Entry, DefaultNamesWithMissingModel) {
  ScratchDir dir;
  const auto r = run_zandrel({}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.stderr_text, "");
  EXPECT_EQ(read_file(dir.file("zandrel.log")),
            "\r\n--- DATA CHECK START ---\r\n\r\n"
            "\r\n### ERROR!! ###\r\nIN-NAME(EXEC.BINP) is not exist !\r\n\r\n");
}

TEST(Entry, CheckFailuresOfTheFirstTwelveBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;
  };
  const Case cases[] = {
      {"shorter than 8 bytes", "EXE100", "\n### ERROR!! ###\nIN-NAME(m.BINP) is not [.BINP] format !\n"},
      {"wrong sixth byte", header(std::string("EXE10X\0\0", 8), 0),
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is not [.BINP] format !\n"},
      {"exactly 8 bytes", std::string("EXE100ab"),
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is Read-Error(solver_type) !\n"},
      {"solver type cut short", std::string("EXE100ab\1\0", 10),
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is Read-Error(solver_type) !\n"},
      {"solver type 2", header("EXE100ab", 2), "\n### ERROR!! ###\n SOLVER-TYPE = UNKNOWN\n"},
      {"solver type -1", header("EXE100\xff\xff", -1), "\n### ERROR!! ###\n SOLVER-TYPE = UNKNOWN\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("m.BINP"), c.bytes);
    const auto r = run_zandrel({"m.BINP", "m.INP", "m.log"}, dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir.file("m.log")), logged("\n--- DATA CHECK START ---\n") + logged(c.message));
  }
}

TEST(Entry, TwoArgumentsLogToStandardError) {
  ScratchDir dir;
  const auto r = run_zandrel({"none.BINP", "x.INP"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.stderr_text,
            "\n--- DATA CHECK START ---\n\n"
            "\n### ERROR!! ###\nIN-NAME(none.BINP) is not exist !\n\n");
}

TEST(Entry, OneCharacterLogNameMeansStandardError) {
  ScratchDir dir;
  const auto r = run_zandrel({"none.BINP", "x.INP", "L"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.stderr_text.find("is not exist !"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "L"));
}

TEST(Entry, UnopenableLogDropsMessagesAndKeepsTheStatus) {
  ScratchDir dir;
  write_file(dir.file("m.BINP"), header("EXE100ab", 7));
  const auto with_log = run_zandrel({"m.BINP", "m.INP", "ok.log"}, dir.path());
  const auto without = run_zandrel({"m.BINP", "m.INP", "no/such/folder/x.log"}, dir.path());
  EXPECT_EQ(with_log.status, 255);
  EXPECT_EQ(without.status, with_log.status);
  EXPECT_EQ(without.stderr_text, "");
}

TEST(Entry, SecondRunTruncatesTheLog) {
  ScratchDir dir;
  write_file(dir.file("m.BINP"), header("EXE100ab", 9));
  run_zandrel({"m.BINP", "m.INP", "m.log"}, dir.path());
  run_zandrel({"other.BINP", "m.INP", "m.log"}, dir.path());
  EXPECT_EQ(read_file(dir.file("m.log")),
            logged("\n--- DATA CHECK START ---\n") +
                logged("\n### ERROR!! ###\nIN-NAME(other.BINP) is not exist !\n"));
}

TEST(Log, FillMessage) {
  EXPECT_EQ(fill_message("   nSolid(nRubb) = %d(%d)\n", {"12", "3"}), "   nSolid(nRubb) = 12(3)\n");
  EXPECT_EQ(fill_message("IN-NAME(%s) is", {std::string(2000, 'x')}), "IN-NAME(" + std::string(2000, 'x') + ") is");
}
