// zandrel with its cards formatted on one thread: the benchmark's measure of
// what the worker threads add. Same command line, same decks.

#include "entry.h"

int main(int argc, char** argv) {
  ConversionOptions one_thread;
  one_thread.workers = 1;
  return zandrel_main(argc, argv, one_thread);
}
