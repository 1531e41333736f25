#include "entry.h"

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <new>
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

struct Descriptor {
  int fd;
  ~Descriptor() { ::close(fd); }
};

// The entry's check of the model file's first twelve bytes: null when it is
// a model file, with its solver type in `solver_type`; otherwise the message
// that says why not, a template for the model file's name.
const char* check_model_file(const std::string& model_name, int32_t& solver_type) {
  static constexpr char kNotBinp[] = "\n### ERROR!! ###\nIN-NAME(%s) is not [.BINP] format !\n";
  int fd;
  switch (open_model_file(model_name.c_str(), fd)) {
    case ModelFileOpen::opened: break;
    case ModelFileOpen::cannot_open: return "\n### ERROR!! ###\nIN-NAME(%s) is not exist !\n";
    case ModelFileOpen::not_a_file: return kNotBinp;
  }
  const Descriptor model{fd};
  char magic[8];
  switch (read_model_header(fd, magic, solver_type)) {
    case ModelHeader::ok: return nullptr;
    case ModelHeader::not_binp: return kNotBinp;
    case ModelHeader::no_solver_type:
      return "\n### ERROR!! ###\nIN-NAME(%s) is Read-Error(solver_type) !\n";
  }
  return kNotBinp;
}

struct Names {
  std::string model, deck, log;  // log: empty when the command line names none
};

// The names from the command line; false for a wrong argument count.
bool take_names(int argc, const char* const* argv, Names& names) {
  switch (argc - 1) {
    case 0: names = {"EXEC.BINP", "EXEC.INP", "zandrel.log"}; return true;
    case 2:
    case 3: names = {argv[1], argv[2], argc == 4 ? argv[3] : ""}; return true;
    default: return false;
  }
}

}  // namespace

int zandrel_main(int argc, const char* const* argv, const ConversionOptions& options) {
  std::signal(SIGPIPE, SIG_IGN);
  Names names;
  try {
    if (!take_names(argc, argv, names)) {
      std::fputs(kUsage, stderr);
      std::fflush(stderr);
      return kFailure;
    }
  } catch (const std::bad_alloc&) {
    return kFailure;  // names longer than the memory left: not even a log to say so
  }
  const std::string& model_name = names.model;
  const std::string& log_name = names.log;

  // A log that is the model file itself (by another name, a link or a
  // symlink) would overwrite the model with its first message: such a log is
  // one that cannot be opened.
  log_keep_off(file_identity(model_name));
  log_message(log_name, "\n--- DATA CHECK START ---\n", true);

  int32_t solver_type = 0;
  if (const char* refusal = check_model_file(model_name, solver_type)) {
    log_message(log_name, refusal, {model_name});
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
    if (write_solv1(model_name, names.deck, log_name, options) != 1) {
      log_message(log_name, "\n### ERROR!! ###\n FUNC [write_solv1] failed\n");
      return kFailure;
    }
  } else if (write_solv2(model_name, names.deck, log_name, options) != 1) {
    log_message(log_name, "\n### ERROR!! ###\n FUNC [write_solv2] failed\n");
    return kFailure;
  }
  return 0;
}
