#include "entry.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "binp_reader.h"
#include "file_identity.h"
#include "log.h"
#include "solv.h"

namespace {

constexpr int kFailure = 255;  // exit(-1)

constexpr char kUsage[] = "### ERROR!! ###\n"
                          "   Usage:\n"
                          "        zandrel [IN-FILENAME] [OUT-FILENAME] (option LOG filename)\n"
                          "    or  zandrel\n";

// What the entry's check of the first twelve bytes found.
enum class Check { ok, missing, not_binp, no_solver_type };

// Up to `n` bytes; fewer only at the end of the file or on an error.
std::size_t read_up_to(int fd, unsigned char* to, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd, to + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

Check read_solver_type(const std::string& model_name, int32_t& solver_type) {
  int fd;
  switch (open_model_file(model_name.c_str(), fd)) {
    case ModelFileOpen::opened: break;
    case ModelFileOpen::cannot_open: return Check::missing;
    case ModelFileOpen::not_a_file: return Check::not_binp;
  }
  const Descriptor model{fd};
  unsigned char magic[8];
  if (read_up_to(fd, magic, 8) != 8 || std::memcmp(magic, "EXE100", 6) != 0) return Check::not_binp;
  unsigned char word[4];
  if (read_up_to(fd, word, 4) != 4) return Check::no_solver_type;
  const uint32_t bits = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                        uint32_t(word[3]) << 24;  // little-endian on every host
  solver_type = static_cast<int32_t>(bits);
  return Check::ok;
}

}  // namespace

int zandrel_main(int argc, const char* const* argv) {
  std::string model_name, deck_name, log_name;
  switch (argc - 1) {
    case 0:
      model_name = "EXEC.BINP";
      deck_name = "EXEC.INP";
      log_name = "zandrel.log";
      break;
    case 2:
    case 3:
      model_name = argv[1];
      deck_name = argv[2];
      if (argc == 4) log_name = argv[3];
      break;
    default:
      std::fputs(kUsage, stderr);
      std::fflush(stderr);
      return kFailure;
  }

  // A log that is the model file itself (by another name, a link or a
  // symlink) would overwrite the model with its first message: such a log is
  // one that cannot be opened.
  log_keep_off(file_identity(model_name));
  log_message(log_name, "\n--- DATA CHECK START ---\n", true);

  int32_t solver_type = 0;
  switch (read_solver_type(model_name, solver_type)) {
    case Check::ok: break;
    case Check::missing:
      log_message(log_name,
                  fill_message("\n### ERROR!! ###\nIN-NAME(%s) is not exist !\n", {model_name}));
      return kFailure;
    case Check::not_binp:
      log_message(log_name, fill_message("\n### ERROR!! ###\nIN-NAME(%s) is not [.BINP] format !\n",
                                         {model_name}));
      return kFailure;
    case Check::no_solver_type:
      log_message(log_name,
                  fill_message("\n### ERROR!! ###\nIN-NAME(%s) is Read-Error(solver_type) !\n",
                               {model_name}));
      return kFailure;
  }

  if (solver_type == 0) {
    log_message(log_name, "\n SOLVER-TYPE = V1\n");
  } else if (solver_type == 1) {
    log_message(log_name, "\n SOLVER-TYPE = V2\n");
  } else {
    log_message(log_name, "\n### ERROR!! ###\n SOLVER-TYPE = UNKNOWN\n");
    return kFailure;
  }
  log_message(log_name, "\n--- DATA CHECK COMPLETE ---\n\n");

  if (solver_type == 0) {
    if (write_solv1(model_name, deck_name, log_name) != 1) {
      log_message(log_name, "\n### ERROR!! ###\n FUNC [write_solv1] failed\n");
      return kFailure;
    }
  } else if (write_solv2(model_name, deck_name, log_name) != 1) {
    log_message(log_name, "\n### ERROR!! ###\n FUNC [write_solv2] failed\n");
    return kFailure;
  }
  return 0;
}
