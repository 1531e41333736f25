#include <csignal>

#include "entry.h"

int main(int argc, char** argv) {
  // A write to a pipe whose reader has gone fails like any other write (the
  // deck's Write-Error, a dropped log message) instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  return zandrel_main(argc, argv);
}
