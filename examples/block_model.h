#pragma once
// A structured block of tetrahedra with every kind of element, load, link
// and contact data a model file can carry: the example models of the demo and
// the large models of the benchmark.
//
// The block has nx by ny by nz cubes of edge `edge`, each split into six
// tetrahedra around its main diagonal (the same split in every cube, so
// neighbouring cubes share whole faces). Nodes are numbered x fastest, then
// y, then z; cubes likewise, so the top layer of cubes holds the last
// solids. In a V2 model that top layer is rubber.

#include <cstdint>

#include "model_file/builder.h"

struct BlockOptions {
  int32_t nx = 2, ny = 2, nz = 2;
  float edge = 10.0f;
  int32_t generation = 2;  // 1: V1 model (solver type 0), 2: V2 model (solver type 1)
  // Shells cover the bottom face of the first shell_cells x shell_cells
  // columns of cubes (two triangles each); -1 covers the whole bottom face.
  int32_t shell_cells = -1;
  // The pressure group lists every boundary node instead of the top face's.
  bool pressure_on_whole_boundary = false;
};

// Node number of grid point (i, j, k), 0-based.
int32_t block_node(const BlockOptions& o, int32_t i, int32_t j, int32_t k);

// The model file of such a block.
model_file::ModelFile block_model(const BlockOptions& o);
