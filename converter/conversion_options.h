#pragma once
// The settings of one conversion. The entry builds them, the deck writers take
// them, and the deck channel holds them for the deck they were opened with;
// nothing sets them process-wide. The defaults are the program's own run.

#include <cstdint>

struct ConversionOptions {
  // Worker threads that format a large card, and whether the boundary search
  // gets a thread of its own: 0 takes min(4, cores - 1), one thread on a
  // machine with one core; 1 does all the work on the calling thread. The
  // decks are the same byte for byte either way.
  int32_t workers = 0;
  // Records per chunk of a large card; 0 sizes chunks to about 256 KiB.
  // Tests make chunks tiny so that a card crosses many of them.
  int64_t chunk_records = 0;
};

// The worker count that `options` asks for, 0 resolved for this machine
// (always at least 1).
int32_t worker_count(const ConversionOptions& options);
