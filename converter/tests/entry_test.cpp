// The command line, the entry's check of the model file, and the log channel,
// run through the real program.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "model_file/builder.h"
#include "log.h"
#include "test_support.h"

using test_support::read_file;
using test_support::run_zandrel;
using test_support::ScratchDir;
using test_support::write_file;

namespace {

const char kUsage[] = "### ERROR!! ###\n"
                      "   Usage:\n"
                      "        zandrel [IN-FILENAME] [OUT-FILENAME] (option LOG filename)\n"
                      "    or  zandrel\n";

std::string header(const std::string& magic6_and_2, int32_t solver_type) {
  std::string b = magic6_and_2;
  for (int i = 0; i < 4; ++i)
    b += static_cast<char>((static_cast<uint32_t>(solver_type) >> (8 * i)) & 0xff);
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
      {"shorter than 8 bytes", "EXE100",
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is not [.BINP] format !\n"},
      {"wrong sixth byte", header(std::string("EXE10X\0\0", 8), 0),
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is not [.BINP] format !\n"},
      {"exactly 8 bytes", std::string("EXE100ab"),
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is Read-Error(solver_type) !\n"},
      {"solver type cut short", std::string("EXE100ab\1\0", 10),
       "\n### ERROR!! ###\nIN-NAME(m.BINP) is Read-Error(solver_type) !\n"},
      {"solver type 2", header("EXE100ab", 2), "\n### ERROR!! ###\n SOLVER-TYPE = UNKNOWN\n"},
      {"solver type -1", header("EXE100\xff\xff", -1),
       "\n### ERROR!! ###\n SOLVER-TYPE = UNKNOWN\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_file(dir.file("m.BINP"), c.bytes);
    const auto r = run_zandrel({"m.BINP", "m.INP", "m.log"}, dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir.file("m.log")),
              logged("\n--- DATA CHECK START ---\n") + logged(c.message));
  }
}

TEST(Entry, TwoArgumentsLogToStandardError) {
  ScratchDir dir;
  const auto r = run_zandrel({"none.BINP", "x.INP"}, dir.path());
  EXPECT_EQ(r.status, 255);
  EXPECT_EQ(r.stderr_text, "\n--- DATA CHECK START ---\n\n"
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

// One file in two roles, reached by the same name, by "./name", by a hard
// link or by a symlink, with or without trailing blanks after the deck's
// name (they are not part of it): the model is never written, a deck that is
// the model or the log is a deck that cannot be opened, a log that is the
// model is a log that cannot be opened.
TEST(Entry, OneFileInTwoRolesNeverDestroysTheModel) {
  namespace fs = std::filesystem;
  enum Alias { none, hard, soft };
  struct Case {
    const char* what;
    Alias alias;  // "alias" made for "m.BINP" (or for "s.txt")
    const char* deck;
    const char* log;  // "" runs with two arguments
    bool deck_open_fails;
  };
  const Case cases[] = {
      {"log is the model", none, "d.INP", "m.BINP", false},
      {"log is ./model", none, "d.INP", "./m.BINP", false},
      {"log is a hard link of the model", hard, "d.INP", "alias", false},
      {"log is a symlink to the model", soft, "d.INP", "alias", false},
      {"deck is the model", none, "m.BINP", "x.log", true},
      {"deck is ./model", none, "./m.BINP", "x.log", true},
      {"deck is a hard link of the model", hard, "alias", "x.log", true},
      {"deck is a symlink to the model", soft, "alias", "x.log", true},
      {"deck is the model, no log file", none, "m.BINP", "", true},
      {"deck is the log", none, "s.txt", "s.txt", true},
      {"deck is ./log", none, "./s.txt", "s.txt", true},
      {"deck is a hard link of the log", hard, "alias", "s.txt", true},
      {"deck is a symlink to the log", soft, "alias", "s.txt", true},
      {"log is a symlink to the deck", soft, "s.txt", "alias", true},
      {"deck is the model and a blank", none, "m.BINP ", "x.log", true},
      {"deck is the model and blanks", none, "m.BINP    ", "x.log", true},
      {"deck is ./model and a blank", none, "./m.BINP ", "x.log", true},
      {"deck is a hard link of the model and a blank", hard, "alias ", "x.log", true},
      {"deck is a symlink to the model and blanks", soft, "alias  ", "x.log", true},
      {"deck is the model and a blank, no log file", none, "m.BINP ", "", true},
      {"deck is the log and a blank", none, "s.txt ", "s.txt", true},
      {"deck is ./log and blanks", none, "./s.txt   ", "s.txt", true},
      {"deck is a hard link of the log and a blank", hard, "alias ", "s.txt", true},
  };
  for (const int32_t solver_type : {0, 1}) {
    model_file::ModelFile f;
    f.solver_type = solver_type;
    const std::string model = model_file::build_binp(f);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", solver type " + std::to_string(solver_type));
      ScratchDir dir;
      write_file(dir.file("m.BINP"), model);
      const std::string log = c.log;
      const bool log_of_its_own =
          log == "s.txt" || (log == "alias" && std::string(c.deck) == "s.txt");
      const fs::path target = dir.path() / (log_of_its_own ? "s.txt" : "m.BINP");
      if (c.alias == hard) {
        if (!fs::exists(target)) write_file(target.string(), "old log\n");
        fs::create_hard_link(target, dir.path() / "alias");
      } else if (c.alias == soft) {
        fs::create_symlink(target.filename(),
                           dir.path() / "alias");  // may dangle until the log is written
      }
      std::vector<std::string> args = {"m.BINP", c.deck};
      if (!log.empty()) args.push_back(log);
      const auto r = run_zandrel(args, dir.path());

      EXPECT_EQ(read_file(dir.file("m.BINP")), model);
      const std::string open_error =
          logged("\n### ERROR!! ###\nOT-NAME(" + std::string(c.deck) + ") is Open-Error !\n") +
          logged("\n### ERROR!! ###\n FUNC [write_solv" + std::to_string(solver_type + 1) +
                 "] failed\n");
      if (c.deck_open_fails) {
        EXPECT_EQ(r.status, 255);
        if (log.empty()) {
          EXPECT_NE(r.stderr_text.find("OT-NAME(" + std::string(c.deck) + ") is Open-Error !"),
                    std::string::npos);
        } else {
          // The log file holds the log alone, ending in the deck's failure.
          const std::string text = read_file(dir.file(log_of_its_own ? "s.txt" : log));
          ASSERT_GE(text.size(), open_error.size());
          EXPECT_EQ(text.substr(0, 30), logged("\n--- DATA CHECK START ---\n"));
          EXPECT_EQ(text.substr(text.size() - open_error.size()), open_error);
          EXPECT_EQ(text.find("END  "), std::string::npos);
        }
      } else {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.stderr_text, "");
        EXPECT_NE(read_file(dir.file("d.INP")).find("END  "), std::string::npos);
      }
    }
  }
}

// A model that is not a regular file is refused before it is read: a FIFO
// (no writer is waited for), a device, a socket, also behind a symlink; a
// folder is a model that does not exist.
TEST(Entry, ModelThatIsNotARegularFileIsRefused) {
  namespace fs = std::filesystem;
  const std::string not_binp = "\n### ERROR!! ###\nIN-NAME(%s) is not [.BINP] format !\n";
  const std::string not_exist = "\n### ERROR!! ###\nIN-NAME(%s) is not exist !\n";
  struct Case {
    const char* what;
    std::string name;
    const std::string& message;
  };
  ScratchDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_directory(dir.path() / "folder");
  fs::create_symlink(dir.path() / "fifo", dir.path() / "to-fifo");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_name = dir.file("sock");
  ASSERT_LT(socket_name.size(), sizeof address.sun_path);
  socket_name.copy(address.sun_path, socket_name.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  const Case cases[] = {
      {"FIFO without a writer", "fifo", not_binp},
      {"symlink to a FIFO", "to-fifo", not_binp},
      {"character device", "/dev/zero", not_binp},
      {"socket", "sock", not_binp},
      {"folder", "folder", not_exist},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run_zandrel({c.name, "m.INP", "m.log"}, dir.path());
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(read_file(dir.file("m.log")),
              logged("\n--- DATA CHECK START ---\n") + logged(fill_message(c.message, {c.name})));
    EXPECT_FALSE(fs::exists(dir.path() / "m.INP"));
  }
  ::close(sock);
}

namespace {

// What a FIFO or pipe holds now, read without waiting.
std::string drain(int fd) {
  std::string text;
  char block[4096];
  ssize_t got;
  while ((got = ::read(fd, block, sizeof block)) > 0)
    text.append(block, static_cast<std::size_t>(got));
  return text;
}

// The log up to the deck's open: everything before the first message that
// follows the count lines.
std::string log_before_the_deck(const std::string& log) {
  const std::string shells = "   nShell = ";
  const std::size_t at = log.find(shells);
  return log.substr(0, log.find("\r\n\r\n", at) + 4);
}

std::string deck_failed(const std::string& message, int32_t solver_type) {
  return logged(message) + logged("\n### ERROR!! ###\n FUNC [write_solv" +
                                  std::to_string(solver_type + 1) + "] failed\n");
}

}  // namespace

// A FIFO named as deck or log is opened without waiting for a reader: with
// none, the deck cannot be opened and the log's messages are dropped; with
// one, they go to it as they would to a file.
TEST(Entry, DeckOrLogOnAFifo) {
  for (const int32_t solver_type : {0, 1}) {
    SCOPED_TRACE(solver_type);
    ScratchDir dir;
    model_file::ModelFile f;
    f.solver_type = solver_type;
    write_file(dir.file("m.BINP"), model_file::build_binp(f));
    ASSERT_EQ(run_zandrel({"m.BINP", "ref.INP", "ref.log"}, dir.path()).status, 0);
    const std::string deck = read_file(dir.file("ref.INP"));
    const std::string log = read_file(dir.file("ref.log"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    for (const bool reader : {false, true}) {
      SCOPED_TRACE(reader ? "a reader" : "no reader");
      // The reader only takes what the run left in the FIFO (a few hundred
      // bytes) once the run is over.
      const int fd =
          reader ? ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
      ASSERT_EQ(fd >= 0, reader);
      auto r = run_zandrel({"m.BINP", "fifo", "x.log"}, dir.path());
      EXPECT_EQ(r.status, reader ? 0 : 255);
      EXPECT_EQ(read_file(dir.file("x.log")),
                reader ? log
                       : log_before_the_deck(log) +
                             deck_failed("\n### ERROR!! ###\nOT-NAME(fifo) is Open-Error !\n",
                                         solver_type));
      if (reader) {
        EXPECT_EQ(drain(fd), deck);
      }

      r = run_zandrel({"m.BINP", "d.INP", "fifo"}, dir.path());
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.stderr_text, "");
      EXPECT_EQ(read_file(dir.file("d.INP")), deck);
      if (reader) {
        EXPECT_EQ(drain(fd), log);
      }
      if (fd >= 0) ::close(fd);
    }
  }
}

// A pipe whose reader has gone, on the program's standard output (named as
// /dev/stdout) or standard error: a write to it fails like any other, never
// ends the process. A deck fails with its Write-Error, a log message is
// dropped and the run goes on.
TEST(Entry, DeckOrLogOnAPipeWhoseReaderHasGone) {
  ScratchDir dir;
  model_file::ModelFile f;
  f.solver_type = 1;
  // a deck far larger than a pipe holds
  for (int i = 0; i < 10000; ++i) f.nodeXyz.insert(f.nodeXyz.end(), {0.5f * i, 0.0f, 1.0f});
  write_file(dir.file("m.BINP"), model_file::build_binp(f));
  ASSERT_EQ(run_zandrel({"m.BINP", "ref.INP", "ref.log"}, dir.path()).status, 0);
  const std::string deck = read_file(dir.file("ref.INP"));
  const std::string log = read_file(dir.file("ref.log"));
  const std::string stages12 = log.substr(0, log.find("WRITE 3"));
  const std::string write_error =
      stages12 + deck_failed("\n### ERROR!! ###\nOT-NAME is Write-Error !\n", 1);
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool on_stderr;         // the pipe is standard error, else standard output
    int read_before_close;  // what the reader takes before it goes; -1: gone before the run
    int status;
    const std::string& log;  // l.log, for a deck on the pipe
  } cases[] = {
      {"deck, the reader goes after 100 bytes",
       {"m.BINP", "/dev/stdout", "l.log"},
       false,
       100,
       255,
       write_error},
      {"log, the reader goes after 1 byte", {"m.BINP", "d.INP", "/dev/stdout"}, false, 1, 0, log},
      {"log, no reader left", {"m.BINP", "d.INP", "/dev/stdout"}, false, -1, 0, log},
      {"log on standard error, no reader left", {"m.BINP", "d.INP"}, true, -1, 0, log},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.file("d.INP"));
    std::filesystem::remove(dir.file("l.log"));
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    if (c.read_before_close < 0) ::close(pipe_fds[0]);
    std::thread reader([&] {
      if (c.read_before_close < 0) return;
      char block[128];
      for (int taken = 0; taken < c.read_before_close;) {
        const ssize_t got = ::read(pipe_fds[0], block, c.read_before_close - taken);
        if (got <= 0) break;
        taken += static_cast<int>(got);
      }
      ::close(pipe_fds[0]);
    });
    test_support::RunOutput output;
    (c.on_stderr ? output.stderr_fd : output.stdout_fd) = pipe_fds[1];
    const auto r = run_zandrel(c.args, dir.path(), output);
    ::close(pipe_fds[1]);
    reader.join();
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_TRUE(std::filesystem::exists(dir.file("d.INP")) &&
                  read_file(dir.file("d.INP")) == deck);
    } else {
      EXPECT_EQ(read_file(dir.file("l.log")), c.log);
    }
  }
}

TEST(Log, FillMessage) {
  EXPECT_EQ(fill_message("   nSolid(nRubb) = %d(%d)\n", {"12", "3"}), "   nSolid(nRubb) = 12(3)\n");
  EXPECT_EQ(fill_message("IN-NAME(%s) is", {std::string(2000, 'x')}),
            "IN-NAME(" + std::string(2000, 'x') + ") is");
}

// A message goes to the log file whole, every newline as CR LF, however long
// its fields make it and wherever a newline falls against the log's own
// buffer of 4 KiB (the CR at the buffer's end and the LF after it included).
TEST(Log, MessagesOfAnyLengthAreWrittenWhole) {
  ScratchDir dir;
  const std::string log = dir.file("l.log");
  const auto crlf = [](const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  };
  for (const std::size_t before : {std::size_t{4080}, std::size_t{8170}}) {
    for (std::size_t k = before; k < before + 12; ++k) {
      const std::string name = std::string(k, 'x') + "\n" + std::string(5000, 'y') + "\n";
      log_message(log, "\nIN-NAME(%s) is not exist !\n", {name}, true);
      EXPECT_EQ(read_file(log), crlf("\nIN-NAME(" + name + ") is not exist !\n\n")) << k;
    }
  }
}
