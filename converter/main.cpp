/*
 * Passes the command line to zandrel_main and returns its exit status.
 */
#include "entry.h"

int main(int argc, char** argv) { return zandrel_main(argc, argv); }
