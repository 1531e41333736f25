#include "block_model.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>

using model_file::BodyRecord;
using model_file::ElementGroupRecord;
using model_file::LinkGroupRecord;
using model_file::LoadGroupRecord;
using model_file::ModelFile;

namespace {

// Corners of a unit cube by bits: x = 1, y = 2, z = 4.
// One tetrahedron per order of the three axes, from corner 0 to corner 7
// along the cube's edges. An odd order would turn the tetrahedron inside
// out; its last two corners are swapped so that every volume is positive.
constexpr std::array<std::array<int, 4>, 6> kCubeTets = {{
    {0, 1, 3, 7},  // x y z
    {0, 1, 7, 5},  // x z y
    {0, 2, 7, 3},  // y x z
    {0, 2, 6, 7},  // y z x
    {0, 4, 5, 7},  // z x y
    {0, 4, 7, 6},  // z y x
}};

Cell real(float v) { return Cell::of(v); }
Cell integer(int32_t v) { return Cell::of(v); }

void add_curve(LoadGroupRecord& g, std::initializer_list<std::array<double, 2>> points) {
  for (const auto& p : points) {
    g.curveTime.push_back(p[0]);
    g.curveValue.push_back(p[1]);
  }
}

// Components 1 to 6 the same for every listed node.
void set_components(LoadGroupRecord& g, const std::array<float, 6>& c) {
  for (int k = 0; k < 6; ++k) g.itemValues[k].assign(g.itemNodes.size(), c[k]);
}

void put_controls(ControlBlock& c) {
  c.cntrlMode = 0;
  c.cntrlOpt1 = 1;
  c.cntrlOpt2 = 0;
  c.cntrlOpt3 = 1;
  c.cntrlInt1 = 1;
  c.cntrlInt2 = 0;
  c.cntrlReal1 = 1.0e-6;
  c.cntrlReal2 = 1.0f;
  c.cntrlInt3 = 10000;
  c.cntrlInt4 = 100;
  c.cntrlInt5 = 0;
  c.cntrlInt6 = 1;
  c.cntrlInt7 = 500;
  c.cntrlReal3 = 3000.0;
  c.cntrlReal4 = 0.9f;
  c.cntr2Real1 = 0.05f;
  c.cntr2Int1 = 10;
  c.cntr2Int2 = 1;
  c.cntr2Int3 = 0;
  c.cntr2Int4 = 20;
  c.cntr2Int5 = 1;
  c.cntr3Int1 = 1;
  c.cntr3Int2 = 1;
  c.cntr3Int3 = 0;
  c.cntr3Int4 = 0;
  c.cntr3Int5 = 2;
  c.cntr3Int6 = 0;
  c.cntr3Int7 = 5;
  c.cntr3Int8 = 0;
  c.prpltInt1 = 1;
  c.prpltInt2 = 0;
  c.prpltInt3 = 50;
  c.prpltReal1 = 1.0e-4;
  for (int k = 0; k < 13; ++k) c.prpl2Flags[k] = k < 6 ? 1 : 0;
  c.prpl2Int1 = 10;
  c.cntlpInt1 = 1;
  c.cntlpInt2 = 100;
}

}  // namespace

int32_t block_node(const BlockOptions& o, int32_t i, int32_t j, int32_t k) {
  return i + (o.nx + 1) * (j + (o.ny + 1) * k);
}

ModelFile block_model(const BlockOptions& o) {
  ModelFile m;
  const bool v2 = o.generation == 2;
  m.solver_type = v2 ? 1 : 0;
  const auto node = [&](int32_t i, int32_t j, int32_t k) { return block_node(o, i, j, k); };

  // Grid nodes, then the four corners of a rigid plate above the block.
  const int64_t grid_nodes = int64_t{o.nx + 1} * (o.ny + 1) * (o.nz + 1);
  m.nodeXyz.reserve(static_cast<size_t>(3 * grid_nodes + 12));
  for (int32_t k = 0; k <= o.nz; ++k)
    for (int32_t j = 0; j <= o.ny; ++j)
      for (int32_t i = 0; i <= o.nx; ++i)
        m.nodeXyz.insert(m.nodeXyz.end(), {i * o.edge, j * o.edge, k * o.edge});
  const int32_t plate = static_cast<int32_t>(grid_nodes);
  const float top = o.nz * o.edge + o.edge / 4;
  for (const auto& [x, y] : {std::array<int32_t, 2>{0, 0}, {o.nx, 0}, {o.nx, o.ny}, {0, o.ny}})
    m.nodeXyz.insert(m.nodeXyz.end(), {x * o.edge, y * o.edge, top});

  // Solids, cube by cube; the top layer of cubes is rubber in V2.
  const int64_t cubes = int64_t{o.nx} * o.ny * o.nz;
  const size_t solids = static_cast<size_t>(6 * cubes);
  const int32_t rubber = v2 ? 6 * o.nx * o.ny : 0;
  m.nRubb = rubber;
  m.solidConn.reserve(4 * solids);
  for (int32_t k = 0; k < o.nz; ++k)
    for (int32_t j = 0; j < o.ny; ++j)
      for (int32_t i = 0; i < o.nx; ++i)
        for (const auto& tet : kCubeTets)
          for (int corner : tet)
            m.solidConn.push_back(
                node(i + (corner & 1), j + ((corner >> 1) & 1), k + ((corner >> 2) & 1)));
  const size_t steel = solids - static_cast<size_t>(rubber);
  m.solidAttr1.assign(steel, 1);
  m.solidAttr1.resize(solids, 2);
  m.solidAttr2.assign(solids, 0);
  // Steel: modulus, Poisson's ratio, density, yield stress, hardening,
  // damping; rubber: bulk ratio in 0, the two Mooney-Rivlin constants in 2
  // and 3, density in 5.
  const std::array<Cell, kExtraArrays> steel_props = {
      real(210000), real(0.3f), real(7.85e-9f), real(235), real(1000), real(0.02f),
      integer(1),   real(0),    real(0),        real(1),   real(0),    real(0)};
  const std::array<Cell, kExtraArrays> rubber_props = {
      real(0.49f), real(0), real(0.5f), real(0.125f), real(0),     real(1.1e-9f),
      integer(0),  real(0), real(0),    real(0),      real(0.25f), real(2)};
  for (int e = 0; e < kExtraArrays; ++e) {
    m.solidExtra[e].assign(steel, steel_props[e]);
    m.solidExtra[e].resize(solids, rubber_props[e]);
  }

  // Shells on the bottom face, facing down.
  const int32_t sx = o.shell_cells < 0 ? o.nx : std::min(o.shell_cells, o.nx);
  const int32_t sy = o.shell_cells < 0 ? o.ny : std::min(o.shell_cells, o.ny);
  for (int32_t j = 0; j < sy; ++j)
    for (int32_t i = 0; i < sx; ++i) {
      const int32_t a = node(i, j, 0), b = node(i + 1, j, 0), c = node(i + 1, j + 1, 0),
                    d = node(i, j + 1, 0);
      m.shellConn.insert(m.shellConn.end(), {a, c, b, a, d, c});
    }
  const size_t shells = m.shellConn.size() / 3;
  m.shellAttr1.assign(shells, 3);
  m.shellAttr2.assign(shells, 0);
  m.shellThickness.assign(shells, 1.5f);
  const std::array<Cell, kExtraArrays> shell_props = {
      real(70000), real(0.33f), real(2.7e-9f), real(120), real(500),  real(0),
      integer(5),  real(0),     real(0),       real(1),   real(0.5f), real(0)};
  for (int e = 0; e < kExtraArrays; ++e) m.shellExtra[e].assign(shells, shell_props[e]);

  if (v2) {
    // Gaps between the two lowest prisms of the first column and the next.
    m.gapV2Data = {node(0, 0, 0), node(1, 0, 0), node(0, 1, 0), node(0, 0, 1),
                   node(1, 0, 1), node(0, 1, 1), node(1, 0, 0), node(1, 1, 0),
                   node(0, 1, 0), node(1, 0, 1), node(1, 1, 1), node(0, 1, 1)};
    m.gapV2Value1 = {real(0.1f), real(0.1f)};
    m.gapV2Value2 = {real(1.0e4f), real(1.0e4f)};
    // Trusses along the bottom front edge, alternating between two tables.
    for (int32_t i = 0; i < o.nx; ++i) {
      m.trussTableNo.push_back(1 + i % 2);
      m.trussNodes.insert(m.trussNodes.end(), {node(i, 0, 0), node(i + 1, 0, 0)});
    }
    m.trussTables = {{{}, {0, 0, 0.001, 210, 0.01, 400}}, {{}, {0, 0, 0.05, 100}}};
  } else {
    // Gaps from the top corners to the plate.
    m.gapV1Nodes = {node(0, 0, o.nz), plate, node(o.nx, o.ny, o.nz), plate + 2};
    m.gapV1Value = {o.edge / 4, o.edge / 4};
    m.gapV1Vector = {0, 0, 1, 0, 0, 1};
    m.gapV1Vector2 = {0, 0, 1, 0, 0, 1};
    m.gapV1Value2 = {1000, 1000};
  }

  put_controls(m.controlBlock);
  m.kukanValue = {0, 0.001, 0.002, 0.005};
  m.kukanInt = {1, 10, 20, 50};

  // Loads: a force on the top corner, the bottom held, and in V2 a
  // pressure on the top face (or the whole boundary) and a directional force
  // down the right front edge.
  LoadGroupRecord force;
  force.kind = 0;
  add_curve(force, {{0, 0}, {0.001, 1}, {0.01, 1}});
  force.itemNodes = {node(o.nx, o.ny, o.nz)};
  set_components(force, {0, 0, -500, 0, 0, 0});
  LoadGroupRecord held;
  held.kind = 1;
  add_curve(held, {{0, 0}, {0.01, 0}});
  for (int32_t j = 0; j <= o.ny; ++j)
    for (int32_t i = 0; i <= o.nx; ++i) held.itemNodes.push_back(node(i, j, 0));
  set_components(held, {0, 0, 0, 0, 0, 0});
  m.loadGroups = {force, held};
  if (v2) {
    LoadGroupRecord pressure;
    pressure.kind = 2;
    add_curve(pressure, {{0, 0}, {0.005, 1}, {0.01, 1}});
    for (int32_t k = 0; k <= o.nz; ++k)
      for (int32_t j = 0; j <= o.ny; ++j)
        for (int32_t i = 0; i <= o.nx; ++i) {
          const bool on_top = k == o.nz;
          const bool on_boundary =
              i == 0 || i == o.nx || j == 0 || j == o.ny || k == 0 || k == o.nz;
          if (o.pressure_on_whole_boundary ? on_boundary : on_top)
            pressure.itemNodes.push_back(node(i, j, k));
        }
    pressure.pressure = 0.5f;
    LoadGroupRecord directional;
    directional.kind = 3;
    add_curve(directional, {{0, 0}, {0.01, 1}});
    directional.dirA = 1;
    directional.dirB = 3;
    for (int32_t k = 0; k <= o.nz; ++k) directional.itemNodes.push_back(node(o.nx, 0, k));
    directional.itemValues[0].assign(directional.itemNodes.size(), 10);
    m.loadGroups.push_back(pressure);
    m.loadGroups.push_back(directional);
  }

  // Links: the left face in all three translations, the back edge in z.
  LinkGroupRecord left{{}, {}, {1, 1, 1, 0, 0, 0}};
  for (int32_t k = 0; k <= o.nz; ++k)
    for (int32_t j = 0; j <= o.ny; ++j) left.linkNodes.push_back(node(0, j, k));
  LinkGroupRecord back{{}, {}, {0, 0, 1, 0, 0, 0}};
  for (int32_t i = 0; i <= o.nx; ++i) back.linkNodes.push_back(node(i, o.ny, 0));
  m.linkGroups = {left, back};

  // Element groups with their initial velocities: the steel, the rubber,
  // the shells.
  ElementGroupRecord steel_group{1, {}, {}, {0, 0, -1000}, {}, {}};
  ElementGroupRecord rubber_group{2, {}, {}, {0, 0, -1000}, {}, {}};
  ElementGroupRecord shell_group{3, {}, {}, {0, 0, 0}, {}, {}};
  for (size_t s = 0; s < solids; ++s)
    (s < steel ? steel_group : rubber_group).solidMembers.push_back(static_cast<int32_t>(s));
  for (size_t s = 0; s < shells; ++s) shell_group.shellMembers.push_back(static_cast<int32_t>(s));
  m.elementGroups = {steel_group, rubber_group, shell_group};

  // Contact: the top face of the block against the plate.
  m.hasBodies = 1;
  m.contactPairs = {node(0, 0, o.nz), plate};
  BodyRecord block_top{1, {}, {}};
  for (int32_t j = 0; j < o.ny; ++j)
    for (int32_t i = 0; i < o.nx; ++i) {
      const int32_t a = node(i, j, o.nz), b = node(i + 1, j, o.nz), c = node(i + 1, j + 1, o.nz),
                    d = node(i, j + 1, o.nz);
      block_top.triNodes.insert(block_top.triNodes.end(), {a, b, c, a, c, d});
    }
  BodyRecord plate_body{2, {}, {plate, plate + 2, plate + 1, plate, plate + 3, plate + 2}};
  m.bodies = {block_top, plate_body};
  m.bodyPairs = {1, 2};
  m.bodyPairValue1 = {0.3f};
  m.bodyPairValue2 = {0};
  return m;
}
