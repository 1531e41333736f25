#pragma once
// Model files for tests, fuzz seeds, examples and benchmarks: the fields of
// a .BINP file in, its exact bytes out.
//
// ModelFile mirrors the file item by item. Every count is optional: unset, it
// is the size of its data (nNodes = nodeXyz.size() / 3, nCurve =
// curveTime.size(), ...); set, it is written as given, so a test can make a
// file lie about its counts. The builder writes the conditional items exactly
// when the counts it writes call for them (shell arrays when nShell > 0,
// truss tables when nTruss > 0, dirA/dirB for kind 3, ...), and every vector
// it writes whole, whatever the count says.
//
//   model_file::ModelFile f;           // 280 bytes: all counts 0
//   f.nodeXyz = {0, 0, 0, 1, 0, 0};      // two nodes
//   std::string bytes = model_file::build_binp(f);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cell.h"
#include "model.h"

namespace model_file {

struct TrussTableRecord {
  std::optional<int32_t> nPoints;  // unset: values.size() / 2
  std::vector<double> values;      // first value, second value, pair after pair
};

struct LoadGroupRecord {
  int32_t kind = 0;               // 0 force, 1 displacement, 2 pressure, 3 directional force
  std::optional<int32_t> nCurve;  // unset: curveTime.size()
  std::vector<double> curveTime;
  std::vector<double> curveValue;
  std::optional<int32_t> nItems;  // unset: itemNodes.size()
  int32_t dirA = 0, dirB = 0;     // written for kind 3, before the nodes
  std::vector<int32_t> itemNodes;
  // Kinds <= 1: all six are written; kind 3: itemValues[0] only.
  std::array<std::vector<float>, 6> itemValues;
  float pressure = 0;  // kind 2: the one value after the nodes
  // A kind above 3 writes nothing after the nodes.
};

struct LinkGroupRecord {
  std::optional<int32_t> nLinkNodes;  // unset: linkNodes.size()
  std::vector<int32_t> linkNodes;
  std::array<int32_t, 6> dof{};
};

struct ElementGroupRecord {
  int32_t groupTag = 0;
  std::optional<int32_t> nSolidMembers;  // unset: solidMembers.size()
  std::optional<int32_t> nShellMembers;  // unset: shellMembers.size()
  std::array<float, 3> velocity{};
  std::vector<int32_t> solidMembers;  // written when the count is above 0
  std::vector<int32_t> shellMembers;  // written when the count is above 0
};

struct BodyRecord {
  int32_t id = 0;
  std::optional<int32_t> nTriangles;  // unset: triNodes.size() / 3
  std::vector<int32_t> triNodes;      // written when the count is above 0
};

struct ModelFile {
  // Header.
  std::string magic = std::string("EXE100\0\0", 8);  // written as it is, any length
  int32_t solver_type = 0;
  std::optional<int32_t> nNodes;  // unset: nodeXyz.size() / 3
  std::optional<int32_t> nSolid;  // unset: solidAttr1.size()
  int32_t nRubb = 0;
  std::optional<int32_t> nShell;  // unset: shellAttr1.size()
  std::optional<int32_t> nGapV1;  // unset: gapV1Value.size()
  std::optional<int32_t> nGapV2;  // unset: gapV2Value1.size()
  std::optional<int32_t> nTruss;  // unset: trussTableNo.size()

  // Element arrays, in file order.
  std::vector<float> nodeXyz;
  std::vector<int32_t> solidAttr1, solidAttr2, solidConn;
  std::vector<int32_t> shellAttr1, shellAttr2, shellConn;  // when nShell > 0
  std::vector<float> shellThickness;                       // when nShell > 0
  std::vector<int32_t> gapV1Nodes;                         // when nGapV1 > 0
  std::vector<float> gapV1Value, gapV1Vector;              // when nGapV1 > 0
  std::vector<int32_t> gapV2Data;                          // when nGapV2 > 0
  std::vector<Cell> gapV2Value1, gapV2Value2;              // when nGapV2 > 0
  std::vector<int32_t> trussTableNo, trussNodes;           // when nTruss > 0

  ControlBlock controlBlock{};  // written in the file's own field order

  std::array<std::vector<Cell>, kExtraArrays> solidExtra;
  std::array<std::vector<Cell>, kExtraArrays> shellExtra;  // when nShell > 0
  std::vector<float> gapV1Vector2, gapV1Value2;            // when nGapV1 > 0

  std::optional<int32_t> nTrussTables;        // unset: trussTables.size()
  std::vector<TrussTableRecord> trussTables;  // when nTruss > 0

  double spareReal = 0;
  std::optional<int32_t> nKukan;  // unset: kukanValue.size()
  std::vector<double> kukanValue;
  std::vector<int32_t> kukanInt;

  std::optional<int32_t> nLoadGroups;  // unset: loadGroups.size()
  std::vector<LoadGroupRecord> loadGroups;
  std::optional<int32_t> nLinkGroups;  // unset: linkGroups.size()
  std::vector<LinkGroupRecord> linkGroups;
  std::optional<int32_t> nElementGroups;  // unset: elementGroups.size()
  std::vector<ElementGroupRecord> elementGroups;

  // Contact section, written when hasBodies is not 0.
  int32_t hasBodies = 0;
  std::optional<int32_t> nContactPairs;  // unset: contactPairs.size() / 2
  std::vector<int32_t> contactPairs;     // when nContactPairs > 0
  std::optional<int32_t> nBodies;        // unset: bodies.size()
  std::vector<BodyRecord> bodies;
  std::optional<int32_t> nBodyPairs;  // unset: bodyPairValue1.size()
  std::vector<int32_t> bodyPairs;
  std::vector<float> bodyPairValue1, bodyPairValue2;

  std::string trailing;  // bytes after the last item
};

// The exact bytes of the file, in file order.
std::string build_binp(const ModelFile& file);

// Writes the file to `path` with its truss tables, load, link and element
// groups and bodies, each list whole, `copies` times over (a list count that
// is unset counts every copy): a file of millions of records for a memory
// test, written as it is made. false when the file cannot be written.
bool write_binp_file(const ModelFile& file, const std::string& path, int32_t copies);

// A small valid model with every conditional item present: 6 nodes, 3 solids
// (the last one rubber), 2 shells, 1 V1 gap, 2 V2 gaps, 2 trusses with 2
// tables, 3 interval entries, load groups of kinds 0, 1, 2, 3 and -1, 2 link
// groups, 3 element groups (solid and shell members), and a contact section
// with 2 node pairs, 3 bodies (the second without triangles) and 2 body
// pairs. Every value is distinct, node numbers and members are in range, and
// curves have at most 12 points.
ModelFile full_model_file();

// The counts of the full model file that size data, each with a short name
// and a way to set it in a copy of full_model_file(): what a file that lies
// about its sizes is made of.
struct SizingCount {
  const char* name;
  void (*set)(ModelFile&, int32_t);
};
extern const std::vector<SizingCount> kSizingCounts;

// The file that holds exactly what a read record holds (every count set as
// the record has it): build_binp(model_file_of(m)) gives back the bytes the
// record was read from, up to its last item.
ModelFile model_file_of(const BinpModel& model);

}  // namespace model_file
