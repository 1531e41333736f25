#pragma once
// The card writers of the deck, grouped by card family.
//
// Every writer takes its inputs by reference (arrays as pointers to their
// first element) and its failure_flag last: 0 on entry, 1 after the first
// record that could not be written, which also closes the deck channel and
// ends the writer. Records written before the failed one stay in the deck.
// Stored 0-based node numbers and solid and shell indices are written plus 1;
// every other value is written as passed.

#include <cstdint>
#include <string>

#include "cell.h"

// A stored 0-based number as the deck shows it. Wraps instead of overflowing,
// so 2147483647 comes out as a value too wide for any field: asterisks.
inline int32_t deck_number(int32_t stored) {
  return static_cast<int32_t>(static_cast<uint32_t>(stored) + 1u);
}

// ---- Mesh cards ------------------------------------------------------------

// TITLE, V1 deck.
void write_card_title1(int32_t& failure_flag);
// TITLE, V2 deck.
void write_card_title2(int32_t& failure_flag);
// CNTND with the node count (always), then one NODE per node (x, y, z each).
void write_card_node(const int32_t& n, const float* xyz, int32_t& failure_flag);
// CNTEL with three counts: solids, shells, V1 gaps.
void write_card_cntel3(const int32_t& n_solid, const int32_t& n_shell, const int32_t& n_gap,
                       int32_t& failure_flag);
// CNTEL with five counts: non-rubber solids, shells, V2 gaps, rubber solids, trusses.
void write_card_cntel5(const int32_t& n_solid, const int32_t& n_shell, const int32_t& n_gap,
                       const int32_t& n_rubb, const int32_t& n_truss, int32_t& failure_flag);
// SOLID (flag 0) or RUBB (flag nonzero) per tetrahedron, each kind numbered from 1.
void write_card_solid(const int32_t& n, const int32_t* rubber_flag, const int32_t* conn,
                      int32_t& failure_flag);
// SHELL per triangle: nodes first, third, second, then the thickness.
void write_card_shell(const int32_t& n, const int32_t* conn, const float* thickness,
                      int32_t& failure_flag);
// GAP, V1 form: number (after `preceding`), two nodes, value, vector.
void write_card_gap1(const int32_t& preceding, const int32_t& n, const int32_t* nodes,
                     const float* value, const float* vector, int32_t& failure_flag);
// GAP, V2 form: six nodes, no number.
void write_card_gap2(const int32_t& n, const int32_t* nodes, int32_t& failure_flag);
// TRUSS: number (after `preceding`) and two nodes.
void write_card_truss(const int32_t& preceding, const int32_t& n, const int32_t* nodes,
                      int32_t& failure_flag);

// ---- Control cards ---------------------------------------------------------

// CNTRL INIT (cntrlMode 0) or CNTRL REST, then CNTR2 and CNTR3: the V1 group.
// `cntrlInt2_plus1` is cntrlInt2 + 1 as the deck writer computed it; the
// reals arrive narrowed to single precision, `cntrlInt7` as a real.
void write_card_cntrl1(const int32_t& cntrlMode, const int32_t& cntrlInt1,
                       const int32_t& cntrlInt2_plus1, const float& cntrlReal1,
                       const float& cntrlReal2, const int32_t& cntrlInt3, const int32_t& cntrlInt4,
                       const int32_t& cntrlInt5, const int32_t& cntrlInt6, const float& cntrlInt7,
                       const float& cntrlReal3, const float& cntrlReal4, const float& cntr2Real1,
                       const int32_t& cntr2Int1, const int32_t& cntr2Int2, const int32_t& cntr2Int3,
                       const int32_t& cntr2Int4, const int32_t* cntr3Int4to6,
                       const int32_t* cntr3Int1to3, const int32_t& cntr3Int7,
                       const int32_t& cntr3Int8, int32_t& failure_flag);
// CNTRL with mode and options in columns 6-9, then CNTR2 and CNTR3: the V2 group.
void write_card_cntrl2(const int32_t& cntrlMode, const int32_t* cntrlOpt, const int32_t& cntrlInt1,
                       const float& cntrlReal1, const int32_t& cntrlInt3, const int32_t& cntrlInt4,
                       const int32_t& cntrlInt6, const float& cntrlInt7, const float& cntrlReal4,
                       const float& cntr2Real1, const int32_t& cntr2Int1, const int32_t& cntr2Int2,
                       const int32_t& cntr2Int3, const int32_t& cntr2Int4, const int32_t& cntr2Int5,
                       const int32_t* cntr3Int4to6, const int32_t* cntr3Int1to3,
                       const int32_t& cntr3Int7, const int32_t& cntr3Int8, int32_t& failure_flag);
// PRPLT, then PRPL2 with the thirteen flags.
void write_card_prplt(const int32_t& prpltInt1, const int32_t& prpltInt2, const int32_t& prpltInt3,
                      const double& prpltReal1, const int32_t* prpl2Flags, const int32_t& prpl2Int1,
                      int32_t& failure_flag);
// CNTLP with two integers.
void write_card_cntlp(const int32_t& cntlpInt1, const int32_t& cntlpInt2, int32_t& failure_flag);
// CNTPR: two integers, six reals printed second, first, sixth, third, fourth, fifth.
void write_card_cntpr(const int32_t& int1, const int32_t& int2, const float& real1,
                      const float& real2, const float& real3, const float& real4,
                      const float& real5, const float& real6, int32_t& failure_flag);
// Rewrites a 110-column CNTRL line (V1 or V2 head) as a V1 line with the head
// of `mode` and `value` in columns 11-13. Flag 1 when a field of the source is
// not a number of its kind; `target` is then left as it was. Uses no channel.
void relabel_cntrl(const std::string& source, std::string& target, const int32_t& mode,
                   const int32_t& value, int32_t& failure_flag);

// ---- Property cards --------------------------------------------------------
// One PROPT line per element, property numbers from 1. `extra` arrays are the
// model's cells; the seventh array passed (extra[6]) is int32, the others float32.

// PROPT of V1 solids: extra[0] to extra[9].
void write_card_propt_solid1(const int32_t& n, const int32_t* attr1, const int32_t* attr2,
                             const Cell* extra0, const Cell* extra1, const Cell* extra2,
                             const Cell* extra3, const Cell* extra4, const Cell* extra5,
                             const Cell* extra6, const Cell* extra7, const Cell* extra8,
                             const Cell* extra9, int32_t& failure_flag);
// PROPT of V1 shells: extra[0] to extra[9].
void write_card_propt_shell1(const int32_t& n, const int32_t* attr1, const int32_t* attr2,
                             const Cell* extra0, const Cell* extra1, const Cell* extra2,
                             const Cell* extra3, const Cell* extra4, const Cell* extra5,
                             const Cell* extra6, const Cell* extra7, const Cell* extra8,
                             const Cell* extra9, int32_t& failure_flag);
// PROPT of V1 gaps: three vector values and one value per gap.
void write_card_propt_gap1(const int32_t& n, const float* vector2, const float* value2,
                           int32_t& failure_flag);
// PROPT of V2 non-rubber solids: extra[0] to extra[6], extra[10], extra[11], extra[9].
void write_card_propt_solid2(const int32_t& n, const int32_t* attr1, const int32_t* group_number,
                             const int32_t* attr2, const Cell* extra0, const Cell* extra1,
                             const Cell* extra2, const Cell* extra3, const Cell* extra4,
                             const Cell* extra5, const Cell* extra6, const Cell* extra10,
                             const Cell* extra11, const Cell* extra9, int32_t& failure_flag);
// PROPT of V2 shells: extra[0] to extra[6], extra[10], extra[11], extra[9].
void write_card_propt_shell2(const int32_t& n, const int32_t* attr1,
                             const int32_t* shell_group_number, const int32_t* attr2,
                             const Cell* extra0, const Cell* extra1, const Cell* extra2,
                             const Cell* extra3, const Cell* extra4, const Cell* extra5,
                             const Cell* extra6, const Cell* extra10, const Cell* extra11,
                             const Cell* extra9, int32_t& failure_flag);
// PROPT of V2 rubber solids, every array from the first rubber solid on.
void write_card_propt_rubb(const int32_t& n, const int32_t* attr1, const int32_t* group_number,
                           const Cell* extra2, const Cell* extra3, const Cell* extra0,
                           const Cell* extra5, const Cell* extra10, const Cell* extra11,
                           int32_t& failure_flag);
// PROPT of V2 trusses: the table number as stored.
void write_card_propt_truss(const int32_t& n, const int32_t* trussTableNo, int32_t& failure_flag);
// TRSTB header (always), then one data line per point (two float64 each).
// `table_number` is a 32-bit slot holding the bits of the int32 table number
// (std::bit_cast<float>(k)); the header's integer field prints those bits.
void write_card_trstb(const float& table_number, const int32_t& n_points, const double* points,
                      int32_t& failure_flag);

// ---- Load cards ------------------------------------------------------------

// KUKAN lines for entries 2 to n, three to a line; n outside 2 to 13 writes nothing.
void write_card_kukan(const int32_t& n, const float* values, const int32_t* ints,
                      int32_t& failure_flag);
// NGLD with the number of load groups.
void write_card_ngld(const int32_t& n, int32_t& failure_flag);
// NLOAD: load number, curve point count, item count.
void write_card_nload(const int32_t& load_number, const int32_t& n_curve, const int32_t& n_items,
                      int32_t& failure_flag);
// TBLLD per curve point: time and value.
void write_card_tblld(const int32_t& n, const float* times, const float* values,
                      int32_t& failure_flag);
// FORCE: node, three values, three further values.
void write_card_force(const int32_t& node, const float& v1, const float& v2, const float& v3,
                      const float& v4, const float& v5, const float& v6, int32_t& failure_flag);
// DISP: node, three values, then three zeros.
void write_card_disp(const int32_t& node, const float& v1, const float& v2, const float& v3,
                     int32_t& failure_flag);
// PRESS: three face nodes and the pressure.
void write_card_press(const int32_t& node1, const int32_t& node2, const int32_t& node3,
                      const float& value, int32_t& failure_flag);
// DIRFC: node, the two direction integers as stored, the value.
void write_card_dirfc(const int32_t& node, const int32_t& dirA, const int32_t& dirB,
                      const float& value, int32_t& failure_flag);
// LOAD with the constants 1 and 1.
void write_card_load(int32_t& failure_flag);

// ---- Link and velocity cards -----------------------------------------------

// NGLK with the number of link groups.
void write_card_nglk(const int32_t& n, int32_t& failure_flag);
// NPLNK header (always), then one PLNK per node with the six-digit dof code.
void write_card_plnk(const int32_t& link_number, const int32_t& n, const int32_t* nodes,
                     const int32_t& dof_code, int32_t& failure_flag);
// VEL: element group number and three velocity values.
void write_card_vel(const int32_t& group_number, const float* velocity, int32_t& failure_flag);

// ---- Contact cards and end card --------------------------------------------

// SPLNK per contact node pair: second node first, then the code 111000.
void write_card_splnk(const int32_t& n, const int32_t* pairs, int32_t& failure_flag);
// NBODY with the number of bodies.
void write_card_nbody(const int32_t& n, int32_t& failure_flag);
// BODY header (always), then one CSURF per triangle: corners 1, 3, 2.
void write_card_body(const int32_t& body_id, const int32_t& n_tri, const int32_t* tri_nodes,
                     int32_t& failure_flag);
// CBODY, V1 form: the two entries of a body pair.
void write_card_cbody1(const int32_t& entry1, const int32_t& entry2, int32_t& failure_flag);
// CBODY, V2 form: the two entries and the two values of a body pair.
void write_card_cbody2(const int32_t& entry1, const int32_t& entry2, const float& value1,
                       const float& value2, int32_t& failure_flag);
// END: the deck's last line.
void write_card_end(int32_t& failure_flag);
