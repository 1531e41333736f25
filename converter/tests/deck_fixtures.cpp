/*
 * Builds one small model per solver generation and spells out the full deck that each must turn
 * into. Helpers fill what both models share (mesh, controls, extra arrays), then each model
 * function adds its own gaps, loads, links and bodies. The release test writes a model to a binary
 * file, runs the matching writer and compares the whole text with the records, so a value changed
 * here must change in its records too. That test also expects the model to hold every array freed
 * after the first step, so emptying a section can fail it.
 */
#include "deck_fixtures.h"

#include <array>

#include "cell.h"

namespace test_support {

using model_file::BodyRecord;
using model_file::ElementGroupRecord;
using model_file::LinkGroupRecord;
using model_file::LoadGroupRecord;
using model_file::ModelFile;

namespace {

// The argument type decides what a cell holds, so f and i fix real or integer: f(12) gives the
// real 12.0, not the integer 12.
Cell f(float v) { return Cell::of(v); }
Cell i(int32_t v) { return Cell::of(v); }

// Five nodes, two tetrahedra (0 1 2 3) and (1 2 3 4) sharing the face 1 2 3.
void put_mesh(ModelFile& m) {
  // Three floats a node. 0.1f and 123.456789f are not exact in float32, so the NODE cards show the
  // nearest stored values, 1.00000001E-01 and 1.23456787E+02.
  m.nodeXyz = {0, 1.5f, -2.25f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.1f, 123.456789f, -0.5f};
  // Node indices count from 0 here and from 1 on the cards: solid 0 prints as 1 2 3 4.
  m.solidConn = {0, 1, 2, 3, 1, 2, 3, 4};
  // Shell cards swap the last two nodes, so (1 3 4) prints as 2 5 4.
  m.shellConn = {0, 1, 2, 1, 3, 4};
  m.shellThickness = {2.5f, 0.1f};
}

// Control values: small integers and exact reals, a distinct one per field.
void put_controls(ControlBlock& c) {
  // Both models store this same block, yet their CNTRL records differ: the V1 record ends in 50.
  // 1000. 0.250 and the V2 one in 50. 3000. 0.250. A change here therefore has to be worked out
  // for each deck separately.
  c.cntrlMode = 0;
  c.cntrlOpt1 = 1;
  c.cntrlOpt2 = 0;
  c.cntrlOpt3 = 2;
  c.cntrlInt1 = 1;
  c.cntrlInt2 = 0;
  c.cntrlReal1 = 0.5;
  c.cntrlReal2 = 2.0f;
  c.cntrlInt3 = 100;
  c.cntrlInt4 = 10;
  c.cntrlInt5 = 1;
  c.cntrlInt6 = 0;
  c.cntrlInt7 = 50;
  c.cntrlReal3 = 1000.0;
  c.cntrlReal4 = 0.25f;
  // Printed with three decimals, so this comes out rounded as -12.346.
  c.cntr2Real1 = -12.3456f;
  c.cntr2Int1 = 5;
  c.cntr2Int2 = 12;
  c.cntr2Int3 = -3;
  // Four digits fill the whole column, so the card shows this value run together with the -3
  // before it, as -31234.
  c.cntr2Int4 = 1234;
  // Only the V2 deck has a column for this; the V1 CNTR2 record stops after 1234.
  c.cntr2Int5 = 1;
  c.cntr3Int1 = 11;
  c.cntr3Int2 = 12;
  c.cntr3Int3 = 13;
  c.cntr3Int4 = 14;
  c.cntr3Int5 = 15;
  c.cntr3Int6 = 16;
  c.cntr3Int7 = 17;
  c.cntr3Int8 = -18;
  c.prpltInt1 = 3;
  c.prpltInt2 = 4;
  c.prpltInt3 = 250;
  c.prpltReal1 = 123.456789;
  // Each flag gets one column. The last one, 12, does not fit and prints as an asterisk, which
  // gives 101010101010* on the PRPL2 card.
  const int32_t flags[13] = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 12};
  for (int k = 0; k < 13; ++k) c.prpl2Flags[k] = flags[k];
  c.prpl2Int1 = 7;
  c.cntlpInt1 = 3;
  c.cntlpInt2 = -40;
}

// solidExtra[k] of solid 0 is k + 1 (array 6, an integer, 7); solid 1 holds
// values at the edges of the 1P,E10.3 field.
void put_solid_extras(ModelFile& m) {
  // Rounding cases: 9.9996 carries over to 1.000E+01, -0.0 prints without its sign, and the exact
  // ties 1.0625 and 1.1875 go to the even digit, 1.062 and 1.188.
  const Cell second[kExtraArrays] = {f(-0.5f),   f(0.1f),    f(1.5e-7f), f(-1234.5677f),
                                     f(9.9996f), f(0.0f),    i(12),      f(-0.0f),
                                     f(1.0625f), f(1.1875f), f(2.5f),    f(-3.0f)};
  // The outer index is the array and the inner one the solid. Array 6 is an integer because it
  // prints as a single digit in the head of the PROPT card: the 7 in 372 for solid 0, while the 12
  // of solid 1 overflows to an asterisk.
  for (int k = 0; k < kExtraArrays; ++k) m.solidExtra[k] = {k == 6 ? i(7) : f(k + 1.0f), second[k]};
}

// shellExtra[k] of shell 0 is (k + 1) / 4, of shell 1 -(k + 1) * 100;
// array 6 holds the integers 0 and 9.
void put_shell_extras(ModelFile& m) {
  // Quarters and hundreds are exact in float32, so no digit on the shell PROPT cards depends on
  // rounding of the stored value.
  for (int k = 0; k < kExtraArrays; ++k)
    m.shellExtra[k] = {k == 6 ? i(0) : f((k + 1) * 0.25f), k == 6 ? i(9) : f(-(k + 1) * 100.0f)};
}

// Components 1 to 6 of each node, node after node.
void put_items(LoadGroupRecord& g, const std::vector<std::array<float, 6>>& per_node) {
  // Values are appended, one array per component, so the rows must come in the order of itemNodes
  // and match it in number; nothing here checks that. Two rows starting with 1 and -1 leave
  // itemValues[0] as {1, -1}.
  for (const auto& node : per_node)
    for (int k = 0; k < 6; ++k) g.itemValues[k].push_back(node[k]);
}

}  // namespace

ModelFile small_v1_model() {
  ModelFile m;
  m.solver_type = 0;
  put_mesh(m);
  m.nRubb = 1;  // a V1 deck writes every solid as SOLID all the same
  m.solidAttr1 = {1, 2};
  // This attribute has one column on the PROPT card, so the 12 of solid 1 prints as an asterisk.
  m.solidAttr2 = {3, 12};
  m.shellAttr1 = {0, 9};
  // A negative value needs two columns as well: the -1 of shell 1 also becomes an asterisk.
  m.shellAttr2 = {5, -1};
  m.gapV1Nodes = {0, 4};
  m.gapV1Value = {1.5f};
  m.gapV1Vector = {1, 0, -2.25f};
  // These three numbers and the 100 below go on the gap's PROPT card; the value and vector above
  // go on the GAP card itself.
  m.gapV1Vector2 = {0.5f, -0.25f, 2};
  m.gapV1Value2 = {100};
  put_controls(m.controlBlock);
  put_solid_extras(m);
  put_shell_extras(m);
  // The two arrays run in parallel. Their first pair, 9 and 99, reaches no card; the other five
  // print three pairs to a line, so the second line is padded with blanks.
  m.kukanValue = {9, 0.5, -2.25, 0.1, 1.0e10, 3};
  m.kukanInt = {99, 1, -2, 300, 7, 8};

  LoadGroupRecord force;
  force.kind = 0;
  // The curve length is the second number on the NLOAD card, and each point gets a TBLLD card:
  // three here.
  force.curveTime = {0, 0.5, 1};
  force.curveValue = {0, 1.5, -2.25};
  force.itemNodes = {4};
  put_items(force, {{1.5f, -2.25f, 0, 100, 0.1f, -0.5f}});
  LoadGroupRecord disp;
  disp.kind = 1;
  disp.curveTime = {2};
  disp.curveValue = {0.25};
  disp.itemNodes = {0, 2};
  // A DISP card carries only the first three components. The last three are nonzero here yet print
  // as zeros, so a writer that passed them through would fail the comparison.
  put_items(disp, {{1, 2, 3, 4, 5, 6}, {-1, 0.5f, 0, 7, 7, 7}});
  LoadGroupRecord negative;  // any kind but 0 gives DISP cards
  negative.kind = -1;
  // With no curve the group still gets its NLOAD card, with a count of 0 and no TBLLD cards after
  // it.
  negative.itemNodes = {3};
  put_items(negative, {{7, 8, 9, 10, 11, 12}});
  m.loadGroups = {force, disp, negative};

  // Each group lists its nodes and then six flags, printed as digits on every PLNK card. The
  // second group has no nodes, so its flags show nowhere, but it still takes number 2 and the
  // group after it is number 3.
  m.linkGroups = {LinkGroupRecord{{}, {0, 4}, {1, 1, 1, 0, 0, 0}},
                  LinkGroupRecord{{}, {}, {0, 0, 0, 1, 1, 1}},
                  LinkGroupRecord{{}, {2}, {0, 0, 1, 0, 0, 0}}};
  m.elementGroups = {ElementGroupRecord{5, {}, {}, {1, 2, 3}, {0}, {1}}};  // no card in V1

  m.hasBodies = 1;
  // A flat list of node pairs, printed second node first and counted from 1: (4, 9) becomes 10 and
  // then 5.
  m.contactPairs = {4, 9, 0, 1};
  // Body numbers, unlike node indices, print unchanged: 0 and 12. The first body holds two
  // triangles, whose last two nodes are swapped on the CSURF cards; the second has none and gets
  // only its BODY card.
  m.bodies = {BodyRecord{0, {}, {0, 1, 2, 1, 3, 4}}, BodyRecord{12, {}, {}}};
  m.bodyPairs = {0, 12, 12, 0};
  // Stored for each pair, but the V1 CBODY card prints just the two body numbers; the V2 card adds
  // both values.
  m.bodyPairValue1 = {0.5f, 1};
  m.bodyPairValue2 = {0.1f, 2};
  return m;
}

ModelFile small_v2_model() {
  ModelFile m;
  m.solver_type = 1;
  put_mesh(m);
  // The rubber solid leaves the SOLID count on the CNTEL card, which drops to 1, and gets a RUBB
  // card numbered from 1 again.
  m.nRubb = 1;  // solid 1 (the second) is rubber
  m.solidAttr1 = {1, 2};
  m.solidAttr2 = {3, 4};
  m.shellAttr1 = {0, 9};
  m.shellAttr2 = {5, -1};
  m.gapV2Data = {0, 1, 2, 3, 4, 0};
  m.gapV2Value1 = {f(1.5f)};
  // The -8 appears on no card of the V2 deck.
  m.gapV2Value2 = {i(-8)};
  // Table numbers count from 1 and print as stored. They run against the truss order, so printing
  // a truss's own number in place of its table's would show up in the PROPT records.
  m.trussTableNo = {2, 1};
  m.trussNodes = {0, 4, 2, 3};
  put_controls(m.controlBlock);
  put_solid_extras(m);
  put_shell_extras(m);
  // Each table is a flat list of pairs, so the first has two points and the second one. 1.0e100
  // needs a three-digit exponent, for which the E gives way: 1.00000000+100.
  m.trussTables = {{{}, {0, 0, 0.001, 200}}, {{}, {1.0e100, -2.25}}};
  m.kukanValue = {7, 0.5, -2.25, 0.1, 1.0e10};
  m.kukanInt = {0, 1, -2, 300, 7};

  LoadGroupRecord force;
  force.kind = 0;
  force.curveTime = {0, 1};
  force.curveValue = {0, 1.5};
  force.itemNodes = {4};
  put_items(force, {{1.5f, -2.25f, 0, 100, 0.1f, -0.5f}});
  LoadGroupRecord disp;
  disp.kind = 1;
  disp.curveTime = {2};
  disp.curveValue = {0.25};
  disp.itemNodes = {2};
  put_items(disp, {{-1, 0.5f, 0, 9, 9, 9}});
  // Nodes 0 1 2 4 hold two boundary faces completely: (0 1 2) of solid 0 and
  // (1 4 2) of the rubber solid 1.
  LoadGroupRecord pressure;
  pressure.kind = 2;
  pressure.curveTime = {0, 4};
  pressure.curveValue = {1, 1};
  // Out of order on purpose of the lookup: a face is selected when all its nodes are listed,
  // whatever their order. Every other boundary face contains node 3, so adding 3 here would select
  // all six.
  pressure.itemNodes = {4, 2, 0, 1};
  pressure.pressure = 2.5f;
  LoadGroupRecord directional;
  directional.kind = 3;
  directional.curveTime = {0.5};
  directional.curveValue = {3};
  directional.dirA = 1;
  directional.dirB = -2;
  directional.itemNodes = {3, 0};
  // A DIRFC card takes one value per node, from component 0, so the other five arrays stay empty.
  // It follows the order of itemNodes: node 3 gets 7.5 and node 0 gets -0.1.
  directional.itemValues[0] = {7.5f, -0.1f};
  m.loadGroups = {force, disp, pressure, directional};

  m.linkGroups = {LinkGroupRecord{{}, {0, 4}, {1, 1, 1, 0, 0, 0}},
                  LinkGroupRecord{{}, {2}, {0, 0, 1, 0, 0, 0}}};
  // Shell 1 is listed by both groups and takes the number of the second.
  m.elementGroups = {ElementGroupRecord{5, {}, {}, {1.5f, -2.25f, 0}, {0}, {0, 1}},
                     ElementGroupRecord{6, {}, {}, {0.1f, 123.456789f, 0}, {1}, {1}}};

  m.hasBodies = 1;
  m.contactPairs = {0, 4};
  m.bodies = {BodyRecord{0, {}, {0, 1, 2}}, BodyRecord{7, {}, {}}};
  m.bodyPairs = {0, 7};
  m.bodyPairValue1 = {0.5f};
  m.bodyPairValue2 = {0.1f};
  return m;
}

// Both decks contain this record unchanged, so it is kept once. Being a const pointer at namespace
// scope, it is local to this source file.
const char* const kCntpr = "CNTPR   02 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00 0.000E+00";

// The comparison covers the whole text, so card order, column positions and trailing blanks all
// count, including those after END and on the short KUKAN line. A minus sign may take the blank
// between two fields, which is why some numbers touch.
std::vector<std::string> small_v1_records() {
  return {
      "TITLE ZRv1.0 for VELDRIMANO KOSTEV V11.0",
      "CNTND              5",
      "NODE          1 0.00000000E+00 1.50000000E+00-2.25000000E+00",
      "NODE          2 1.00000000E+00 0.00000000E+00 0.00000000E+00",
      "NODE          3 0.00000000E+00 1.00000000E+00 0.00000000E+00",
      "NODE          4 0.00000000E+00 0.00000000E+00 1.00000000E+00",
      "NODE          5 1.00000001E-01 1.23456787E+02-5.00000000E-01",
      "CNTEL         2         2         1",
      "SOLID         1         1         2         3         4    4",
      "SOLID         2         2         3         4         5    4",
      // nodes first, third, second
      "SHELL         1         1         3         2    3 0.250E+01",
      "SHELL         2         2         5         4    3 0.100E+00",
      "GAP           1         1         5 1.50000000E+00 1.00000000E+00 0.00000000E+00-2.25000000E+00",
      "CNTRL INIT  1 1 0.500E+00 0.500E+00 0.200E+01       100      10               110      50.     1000.     0.250",
      "CNTR2   -12.346    5 12 -31234",
      "CNTR3        11   12   13   14   15   16   17  -18",
      "PRPLT     34     250 0.12345679E+03",
      "PRPL2     101010101010*         7",
      "CNTLP         3  -40",
      kCntpr,
      // arrays 1 0 5 2 3 4 7 8 9
      "PROPT1 372         1 2.000E+00 1.000E+00 6.000E+00 3.000E+00 4.000E+00 5.000E+00 8.000E+00 9.000E+00 1.000E+01",
      "PROPT2 **2         2 1.000E-01-5.000E-01 0.000E+00 1.500E-07-1.235E+03 1.000E+01 0.000E+00 1.062E+00 1.188E+00",
      "PROPT0 501         1 5.000E-01 2.500E-01 1.500E+00 7.500E-01 1.000E+00 1.250E+00 2.000E+00 2.250E+00 2.500E+00",
      "PROPT9 *91         2-2.000E+02-1.000E+02-6.000E+02-3.000E+02-4.000E+02-5.000E+02-8.000E+02-9.000E+02-1.000E+03",
      "PROPT  0 3         1 5.000E-01-2.500E-01 2.000E+00 1.000E+02",
      // entries 2 to 6: a full line and a two-pair line
      "KUKAN  0.5000000E+00         1 -0.2250000E+01        -2  0.1000000E+00       300 ",
      "KUKAN  0.1000000E+11         7  0.3000000E+01         8                     ",
      "NGLD     3",
      "NLOAD    1    3         1",
      "TBLLD  0.0000000E+00  0.0000000E+00",
      "TBLLD  0.5000000E+00  0.1500000E+01",
      "TBLLD  0.1000000E+01 -0.2250000E+01",
      "FORCE         5 0.15000000E+01-0.22500000E+01 0.00000000E+00 0.10000000E+03 0.10000000E+00-0.50000000E+00",
      "NLOAD    2    1         2",
      "TBLLD  0.2000000E+01  0.2500000E+00",
      "DISP          1 0.10000000E+01 0.20000000E+01 0.30000000E+01 0.00000000E+00 0.00000000E+00 0.00000000E+00",
      "DISP          3-0.10000000E+01 0.50000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00",
      "NLOAD    3    0         1",
      "DISP          4 0.70000000E+01 0.80000000E+01 0.90000000E+01 0.00000000E+00 0.00000000E+00 0.00000000E+00",
      "NGLK     3",
      "NPLNK    1      2",
      "PLNK          1111000",
      "PLNK          5111000",
      "NPLNK    2      0",
      "NPLNK    3      1",
      "PLNK          3001000",
      // second node first
      "SPLNK        10         5111000",
      "SPLNK         2         1111000",
      "NBODY    2",
      "BODY     0         2",
      "CSURF         1         3         2",
      "CSURF         2         5         4",
      "BODY    12         0",
      "CBODY    0   12",
      "CBODY   12    0",
      "END  ",
  };
}

// Solids and rubber are numbered separately here, on the element cards as well as on their PROPT
// cards. This deck adds TRUSS, TRSTB, PRESS, DIRFC and VEL cards, and the VEL cards stand between
// the link groups and SPLNK.
std::vector<std::string> small_v2_records() {
  return {
      "TITLE ZRv2.0 for VELDRIMANO KOSTEV V11.0",
      "CNTND              5",
      "NODE          1 0.00000000E+00 1.50000000E+00-2.25000000E+00",
      "NODE          2 1.00000000E+00 0.00000000E+00 0.00000000E+00",
      "NODE          3 0.00000000E+00 1.00000000E+00 0.00000000E+00",
      "NODE          4 0.00000000E+00 0.00000000E+00 1.00000000E+00",
      "NODE          5 1.00000001E-01 1.23456787E+02-5.00000000E-01",
      "CNTEL         1         2         1         1         2",
      "SOLID         1         1         2         3         4    4",
      "RUBB          1         2         3         4         5",
      "SHELL         1         1         3         2    3 0.250E+01",
      "SHELL         2         2         5         4    3 0.100E+00",
      "GAP           1         2         3         4         5         1",
      "TRUSS         1         1         5",
      "TRUSS         2         3         4",
      "CNTRL0102   1 0 0.500E+00 0.500E+00 0.100E+01       100      10               100      50.     3000.     0.250",
      // a stored cntr2Int5 of 1 goes out as 3
      "CNTR2   -12.346    5 12 -31234  3",
      "CNTR3        11   12   13   14   15   16   17  -18",
      "PRPLT     34     250 0.12345679E+03",
      "PRPL2     101010101010*         7",
      "CNTLP         3  -40",
      kCntpr,
      // group number in column 7; arrays 1 0 5 2 3 4 10 11 9
      "PROPT11372         1 2.000E+00 1.000E+00 6.000E+00 3.000E+00 4.000E+00 5.000E+00 1.100E+01 1.200E+01 1.000E+01",
      "PROPT01501         1 5.000E-01 2.500E-01 1.500E+00 7.500E-01 1.000E+00 1.250E+00 2.750E+00 3.000E+00 2.500E+00",
      "PROPT92*91         2-2.000E+02-1.000E+02-6.000E+02-3.000E+02-4.000E+02-5.000E+02-1.100E+03-1.200E+03-1.000E+03",
      // rubber: arrays 2 3 5 0, twenty blanks, 10 11
      "PROPT220 4         1 1.500E-07-1.235E+03 0.000E+00-5.000E-01                     2.500E+00-3.000E+00",
      "PROPT   25         1",
      "PROPT   15         2",
      "TRSTB    1    2",
      " 0.00000000E+00 0.00000000E+00",
      " 1.00000000E-03 2.00000000E+02",
      "TRSTB    2    1",
      " 1.00000000+100-2.25000000E+00",
      // entries 2 to 5: a full line and a one-pair line
      "KUKAN  0.5000000E+00         1 -0.2250000E+01        -2  0.1000000E+00       300 ",
      "KUKAN  0.1000000E+11         7                                         ",
      "NGLD     4",
      "NLOAD    1    2         1",
      "TBLLD  0.0000000E+00  0.0000000E+00",
      "TBLLD  0.1000000E+01  0.1500000E+01",
      "FORCE         5 0.15000000E+01-0.22500000E+01 0.00000000E+00 0.10000000E+03 0.10000000E+00-0.50000000E+00",
      "NLOAD    2    1         1",
      "TBLLD  0.2000000E+01  0.2500000E+00",
      "DISP          3-0.10000000E+01 0.50000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00 0.00000000E+00",
      // the third value counts the selected faces
      "NLOAD    3    2         2",
      "TBLLD  0.0000000E+00  0.1000000E+01",
      "TBLLD  0.4000000E+01  0.1000000E+01",
      "PRESS         1         2         3 0.25000000E+01",
      "PRESS         2         5         3 0.25000000E+01",
      "NLOAD    4    1         2",
      "TBLLD  0.5000000E+00  0.3000000E+01",
      "DIRFC         4         1        -2 0.75000000E+01",
      "DIRFC         1         1        -2-0.10000000E+00",
      "NGLK     2",
      "NPLNK    1      2",
      "PLNK          1111000",
      "PLNK          5111000",
      "NPLNK    2      1",
      "PLNK          3001000",
      "VEL      1 0.15000000E+01-0.22500000E+01 0.00000000E+00",
      "VEL      2 0.10000000E+00 0.12345679E+03 0.00000000E+00",
      "SPLNK         5         1111000",
      "NBODY    2",
      "BODY     0         1",
      "CSURF         1         3         2",
      "BODY     7         0",
      "CBODY    0    7 0.500E+00 0.100E+00",
      "END  ",
  };
}

}  // namespace test_support
