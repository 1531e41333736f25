#pragma once
// BinpModel: the in-memory image of one binary model file, and its lifecycle.
//
// Every array is a block of its own (a load group's arrays share the group's
// one block), owned by the record and null while it is absent. Multi-value
// arrays lie entry after entry (nodeXyz: x0 y0 z0 x1 ...). Node numbers and
// solid and shell indices are 0-based here; the cards print them plus 1.
//
// Null-means-absent: an array with no entries (a count of 0, or for shells,
// gaps, trusses, groups, contact pairs, element-group members and body
// triangles a count of 0 or less) is null; nothing is allocated for it.
// Every other array holds exactly the entries its counts give, so the record
// grows with what the file holds and never with what a count alone says.
//
// What the deck writers rely on and the reader does not test:
//   0 <= nRubb <= nSolid, every solidMembers entry in 0..nSolid-1 and every
//   shellMembers entry in 0..nShell-1 (only the V2 deck uses them).
// The reader does guarantee 0 <= nKukan <= kKukanCapacity. A load curve may
// have any number of points (nCurve >= 0).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cell.h"

static_assert(std::endian::native == std::endian::little,
              "the model file is little-endian and is read without conversion");

inline constexpr int32_t kKukanCapacity = 11;  // interval entries the record holds
inline constexpr int32_t kExtraArrays = 12;    // extra property arrays per solid and per shell

// Analysis control values. The file holds prpltInt1 after cntr3Int6.
struct ControlBlock {
  int32_t cntrlInt2;                        // CNTRL (V1), printed plus 1
  int32_t cntrlOpt1, cntrlOpt2, cntrlOpt3;  // CNTRL (V2)
  int32_t cntrlInt1;
  double cntrlReal1;
  int32_t cntlpInt1, cntlpInt2;
  int32_t prpltInt2, prpltInt3;
  double prpltReal1;
  int32_t prpltInt1;
  int32_t cntrlInt3;
  int32_t cntrlInt5;  // V1
  int32_t cntrlInt4;
  int32_t cntr3Int7, cntr3Int8;
  int32_t cntrlInt6;
  int32_t cntrlInt7;  // printed as a real
  double cntrlReal3;  // V1
  float cntrlReal2;   // V1
  float cntrlReal4;
  float cntr2Real1;
  int32_t cntr2Int1, cntr2Int2, cntr2Int3, cntr2Int4;
  int32_t cntr2Int5;  // V2; the V2 deck writer turns 1 into 3
  int32_t cntr3Int1, cntr3Int2, cntr3Int3, cntr3Int4, cntr3Int5, cntr3Int6;
  int32_t prpl2Flags[13];
  int32_t prpl2Int1;
  int32_t cntrlMode;  // V1: 0 "CNTRL INIT", else "CNTRL REST"
};

// kind 0 force, 1 displacement, 2 pressure, 3 directional force; below 0 is
// held like 0 and 1.
//
// The group's arrays lie one after the other in the one block it owns,
// `arrays`, in file order (curveTime, curveValue, itemNodes, then the values
// its kind holds): a group costs its record and the bytes of its entries,
// however small. An array with no entries, or one that the kind does not
// hold, is null.
struct LoadGroup {
  int32_t kind = 0;
  int32_t nCurve = 0;
  double* curveTime = nullptr;   // nCurve entries
  double* curveValue = nullptr;  // nCurve entries
  int32_t nItems = 0;
  int32_t dirA = 0, dirB = 0;    // kind 3 only
  int32_t* itemNodes = nullptr;  // nItems entries
  // Kinds <= 1: components 1 to 6 of each node, nItems entries each.
  // Kind 2: itemValues[0] alone, one entry whatever nItems is: the pressure of
  // the whole group. Kind 3: itemValues[0] alone, one value per node.
  float* itemValues[6] = {};
  std::unique_ptr<std::byte[]> arrays;  // the block every array above lies in
};

struct LinkGroup {
  int32_t nLinkNodes = 0;
  std::unique_ptr<int32_t[]> linkNodes;  // nLinkNodes entries
  int32_t dof[6] = {};                   // d1 to d6 of the group's dof_code
};

struct ElementGroup {
  int32_t groupTag = 0;
  int32_t nSolidMembers = 0;
  int32_t nShellMembers = 0;
  float velocity[3] = {};
  std::unique_ptr<int32_t[]> solidMembers;  // null when nSolidMembers <= 0
  std::unique_ptr<int32_t[]> shellMembers;  // null when nShellMembers <= 0
};

struct BinpModel {
  char magic[8] = {};  // first six bytes "EXE100"
  int32_t solver_type = 0;
  int32_t nNodes = 0;
  int32_t nSolid = 0;  // rubber solids included
  int32_t nRubb = 0;   // the last nRubb solids are rubber
  int32_t nShell = 0;
  int32_t nGapV1 = 0;
  int32_t nGapV2 = 0;
  int32_t nTruss = 0;

  std::unique_ptr<float[]> nodeXyz;         // 3 per node
  std::unique_ptr<int32_t[]> solidAttr1;    // 1 per solid
  std::unique_ptr<int32_t[]> solidAttr2;    // 1 per solid
  std::unique_ptr<int32_t[]> solidConn;     // 4 per solid
  std::unique_ptr<int32_t[]> shellAttr1;    // 1 per shell
  std::unique_ptr<int32_t[]> shellAttr2;    // 1 per shell
  std::unique_ptr<int32_t[]> shellConn;     // 3 per shell
  std::unique_ptr<float[]> shellThickness;  // 1 per shell
  std::unique_ptr<int32_t[]> gapV1Nodes;    // 2 per V1 gap
  std::unique_ptr<float[]> gapV1Value;      // 1 per V1 gap
  std::unique_ptr<float[]> gapV1Vector;     // 3 per V1 gap
  std::unique_ptr<int32_t[]> gapV2Data;     // 6 per V2 gap
  std::unique_ptr<Cell[]> gapV2Value1;      // 1 per V2 gap
  std::unique_ptr<Cell[]> gapV2Value2;      // 1 per V2 gap
  std::unique_ptr<int32_t[]> trussTableNo;  // 1 per truss
  std::unique_ptr<int32_t[]> trussNodes;    // 2 per truss

  ControlBlock controlBlock{};

  // 1 per element each; [6] is read as int32, the others as float32.
  std::unique_ptr<Cell[]> solidExtra[kExtraArrays];
  std::unique_ptr<Cell[]> shellExtra[kExtraArrays];
  std::unique_ptr<float[]> gapV1Vector2;  // 3 per V1 gap
  std::unique_ptr<float[]> gapV1Value2;   // 1 per V1 gap

  int32_t nTrussTables = 0;                  // the file's value, also when there are no trusses
  std::unique_ptr<int32_t[]> trussTableLen;  // point pairs of each table
  // Table t: 2 float64 per point pair (first value, second value).
  std::unique_ptr<std::unique_ptr<double[]>[]> trussTables;

  double spareReal = 0;
  int32_t nKukan = 0;
  double kukanValue[kKukanCapacity] = {};
  int32_t kukanInt[kKukanCapacity] = {};

  int32_t nLoadGroups = 0;
  std::unique_ptr<LoadGroup[]> loadGroups;
  int32_t nLinkGroups = 0;
  std::unique_ptr<LinkGroup[]> linkGroups;
  int32_t nElementGroups = 0;
  std::unique_ptr<ElementGroup[]> elementGroups;

  int32_t hasBodies = 0;  // 0: no contact section; the fields below are unread
  int32_t nContactPairs = 0;
  std::unique_ptr<int32_t[]> contactPairs;  // 2 node numbers per pair
  // Body b is entry b of bodyId, bodyTriCount and bodyTriNodes.
  int32_t nBodies = 0;
  std::unique_ptr<int32_t[]> bodyId;
  std::unique_ptr<int32_t[]> bodyTriCount;
  // Body b: 3 node numbers per triangle; null when its count is 0 or less.
  std::unique_ptr<std::unique_ptr<int32_t[]>[]> bodyTriNodes;
  // Body pair p is entries 2p, 2p+1 of bodyPairs and entry p of both values.
  int32_t nBodyPairs = 0;
  std::unique_ptr<int32_t[]> bodyPairs;
  std::unique_ptr<float[]> bodyPairValue1;
  std::unique_ptr<float[]> bodyPairValue2;
};

// The record's arrays, listed once for everything that walks them: release,
// the reader, and the tests' model files (whose fields carry the same names).
//
// The element arrays, in file order, are listed in two parts, those before
// the control block and those after it. Each call is
//   f(entries, name, slot...)
// with one slot of each record passed in (a walk over two records pairs
// their fields); `entries` is the number of entries the counts give the
// array, or -1 when the file holds none of it (the shell, gap and truss
// arrays when their count is 0 or less).
struct ElementCounts {
  int64_t nodes, solids, shells, gapsV1, gapsV2, trusses;
};

inline ElementCounts element_counts(const BinpModel& m) {
  return {m.nNodes, m.nSolid, m.nShell, m.nGapV1, m.nGapV2, m.nTruss};
}

inline constexpr const char* kSolidExtraNames[kExtraArrays] = {
    "solidExtra[0]", "solidExtra[1]", "solidExtra[2]",  "solidExtra[3]",
    "solidExtra[4]", "solidExtra[5]", "solidExtra[6]",  "solidExtra[7]",
    "solidExtra[8]", "solidExtra[9]", "solidExtra[10]", "solidExtra[11]"};
inline constexpr const char* kShellExtraNames[kExtraArrays] = {
    "shellExtra[0]", "shellExtra[1]", "shellExtra[2]",  "shellExtra[3]",
    "shellExtra[4]", "shellExtra[5]", "shellExtra[6]",  "shellExtra[7]",
    "shellExtra[8]", "shellExtra[9]", "shellExtra[10]", "shellExtra[11]"};

template <class F, class... Record>
void for_each_array_before_control(const ElementCounts& n, F&& f, Record&... r) {
  const auto when = [](int64_t count, int64_t entries) { return count > 0 ? entries : -1; };
  f(3 * n.nodes, "nodeXyz", r.nodeXyz...);
  f(n.solids, "solidAttr1", r.solidAttr1...);
  f(n.solids, "solidAttr2", r.solidAttr2...);
  f(4 * n.solids, "solidConn", r.solidConn...);
  f(when(n.shells, n.shells), "shellAttr1", r.shellAttr1...);
  f(when(n.shells, n.shells), "shellAttr2", r.shellAttr2...);
  f(when(n.shells, 3 * n.shells), "shellConn", r.shellConn...);
  f(when(n.shells, n.shells), "shellThickness", r.shellThickness...);
  f(when(n.gapsV1, 2 * n.gapsV1), "gapV1Nodes", r.gapV1Nodes...);
  f(when(n.gapsV1, n.gapsV1), "gapV1Value", r.gapV1Value...);
  f(when(n.gapsV1, 3 * n.gapsV1), "gapV1Vector", r.gapV1Vector...);
  f(when(n.gapsV2, 6 * n.gapsV2), "gapV2Data", r.gapV2Data...);
  f(when(n.gapsV2, n.gapsV2), "gapV2Value1", r.gapV2Value1...);
  f(when(n.gapsV2, n.gapsV2), "gapV2Value2", r.gapV2Value2...);
  f(when(n.trusses, n.trusses), "trussTableNo", r.trussTableNo...);
  f(when(n.trusses, 2 * n.trusses), "trussNodes", r.trussNodes...);
}

template <class F, class... Record>
void for_each_array_after_control(const ElementCounts& n, F&& f, Record&... r) {
  const int64_t shells = n.shells > 0 ? n.shells : -1;
  for (int k = 0; k < kExtraArrays; ++k) f(n.solids, kSolidExtraNames[k], r.solidExtra[k]...);
  for (int k = 0; k < kExtraArrays; ++k) f(shells, kShellExtraNames[k], r.shellExtra[k]...);
  f(n.gapsV1 > 0 ? 3 * n.gapsV1 : -1, "gapV1Vector2", r.gapV1Vector2...);
  f(n.gapsV1 > 0 ? n.gapsV1 : -1, "gapV1Value2", r.gapV1Value2...);
}

// Every array slot the record holds at its top level, in record order, as
// f(slot, name). The arrays inside groups, tables and bodies go with their
// slot arrays.
template <class Model, class F>
void for_each_array(Model& m, F&& f) {
  const auto element = [&](int64_t, const char* name, auto& slot) { f(slot, name); };
  const ElementCounts any{};
  for_each_array_before_control(any, element, m);
  for_each_array_after_control(any, element, m);
  f(m.trussTableLen, "trussTableLen");
  f(m.trussTables, "trussTables");
  f(m.loadGroups, "loadGroups");
  f(m.linkGroups, "linkGroups");
  f(m.elementGroups, "elementGroups");
  f(m.contactPairs, "contactPairs");
  f(m.bodyId, "bodyId");
  f(m.bodyTriCount, "bodyTriCount");
  f(m.bodyTriNodes, "bodyTriNodes");
  f(m.bodyPairs, "bodyPairs");
  f(m.bodyPairValue1, "bodyPairValue1");
  f(m.bodyPairValue2, "bodyPairValue2");
}

// Clears the record before a read: every array null, and nTruss,
// nTrussTables and the group and body counts 0. Other fields keep their
// values until the reader sets them.
void init_model(BinpModel* model);

// Each allocates `count` cleared group records: 1, or -1 when the count is
// negative or the memory cannot be had (the array is then null and the
// record's count unchanged). A count of 0 sets the record's count to 0 and
// allocates nothing.
int32_t alloc_load_groups(BinpModel* model, int32_t count);
int32_t alloc_link_groups(BinpModel* model, int32_t count);
int32_t alloc_element_groups(BinpModel* model, int32_t count);

// Frees the block a slot holds and nulls the slot; a null slot address or a
// null slot changes nothing.
template <class T>
void release_buffer(std::unique_ptr<T[]>* slot) {
  if (slot != nullptr) slot->reset();
}

// Frees everything the record owns and nulls every array. The group and body
// counts keep their values; nTrussTables becomes 0.
void release_model(BinpModel* model);

// Frees every element group's member lists and keeps the groups: the V2 deck
// needs the members only to tag its elements, and the groups until VEL.
void release_element_members(BinpModel* model);
