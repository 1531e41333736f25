// zandrel with its cards formatted on one thread: the benchmark's measure of
// what the worker threads add. Same command line, same decks.

#include <csignal>

#include "deck_channel.h"
#include "entry.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);  // as zandrel's own main
  deck_set_workers(1);
  return zandrel_main(argc, argv);
}
