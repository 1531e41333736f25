// zandrel with its cards formatted by a given number of worker threads, for
// the tests that compare runs on one thread and on several:
//   zandrel_workers N [model file] [deck file] [log file]
// The rest of the command line is zandrel's own.

#include <cstdlib>

#include "entry.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  ConversionOptions options;
  options.workers = std::atoi(argv[1]);
  argv[1] = argv[0];
  return zandrel_main(argc - 1, argv + 1, options);
}
