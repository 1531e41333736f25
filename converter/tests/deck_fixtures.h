#pragma once
// One small model of each solver generation that carries every card kind of
// its deck, and its whole deck written out record by record from the card
// layouts. Every value was chosen so that its printed digits are certain
// (exact binary fractions, integers, float32 values whose digits are known).
//
// The mesh: five nodes, two tetrahedra (0 1 2 3) and (1 2 3 4) sharing the
// face 1 2 3, two shells. Its boundary faces, in extraction order: (0 1 2),
// (0 2 3), (0 3 1) of solid 0 and (1 3 4), (1 4 2), (2 4 3) of solid 1.

#include <string>
#include <vector>

#include "model_file/builder.h"

namespace test_support {

model_file::ModelFile small_v1_model();
model_file::ModelFile small_v2_model();

// The deck's records without their CR LF.
std::vector<std::string> small_v1_records();
std::vector<std::string> small_v2_records();

}  // namespace test_support
