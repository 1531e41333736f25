#pragma once
// The records of the cards written once per node or element, as layouts
// compiled for speed (compiled_layout.h). Named here once: the card writers
// write with them, and their tests check them against the general Layout of
// the same text.

#include "compiled_layout.h"

namespace card_records {

// NODE: number, x, y, z.
using Node = CompiledLayout<"'NODE ',I10,1P,3E15.8">;

// SOLID: number, four nodes, then "    4"; RUBB: number, four nodes.
using Solid = CompiledLayout<"'SOLID',5I10,'    4'">;
using Rubb = CompiledLayout<"'RUBB ',5I10">;

// A solid or shell PROPT line is a head of 20 columns, V1 (column 7 blank)
// or V2 (column 7 the group number), then nine values in columns 21-110.
using ProptHead1 = CompiledLayout<"'PROPT',I1,TR1,I1,I1,I1,I10">;
using ProptHead2 = CompiledLayout<"'PROPT',I1,I1,I1,I1,I1,I10">;
using ProptValues = CompiledLayout<"1P,9E10.3">;
static_assert(ProptHead1::length == ProptHead2::length);

// The rubber PROPT line.
using ProptRubb = CompiledLayout<"'PROPT',I1,I1,'0',TR1,I1,I10,1P,4E10.3,TR20,1P,2E10.3">;

}  // namespace card_records
