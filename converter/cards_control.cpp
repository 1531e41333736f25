// Control cards: the CNTRL/CNTR2/CNTR3 group of each generation, PRPLT and
// PRPL2, CNTLP, CNTPR, and the relabelling of a CNTRL line in memory.

#include <string>
#include <string_view>

#include "cards.h"
#include "deck_channel.h"

namespace {

// The V1 CNTRL line: "CNTRL INIT" for mode 0, "CNTRL REST" for any other,
// then the same fields in columns 11-110.
const Layout& cntrl_v1_layout(int32_t mode) {
  // Both heads are ten characters long and these fields take 100 columns, so the line is 110 long
  // for either mode. relabel_cntrl reads the line back by column position, so a width changed here
  // must be changed in its layout too.
  static constexpr std::string_view fields = "I3,I2,3E10.3,I10,I8,TR15,'1',I1,I1,F9.0,F10.0,F10.3";
  static const Layout init(std::string("'CNTRL INIT',").append(fields));
  static const Layout rest(std::string("'CNTRL REST',").append(fields));
  return mode == 0 ? init : rest;
}

// CNTR3 prints the group cntr3Int1..3 before cntr3Int4..6.
void write_cntr3(const int32_t* cntr3Int4to6, const int32_t* cntr3Int1to3, const int32_t& cntr3Int7,
                 const int32_t& cntr3Int8, int32_t& failure_flag) {
  // Columns 6-10 stay blank and the eight numbers fill columns 11-50, five each. The two array
  // parameters have the same type and come in the opposite order to the printed one, so a caller
  // that swaps them still compiles but exchanges columns 11-25 and 26-40.
  static const Layout cntr3("'CNTR3',TR5,3I5,3I5,2I5");
  deck_write_card(failure_flag, cntr3, cntr3Int1to3[0], cntr3Int1to3[1], cntr3Int1to3[2],
                  cntr3Int4to6[0], cntr3Int4to6[1], cntr3Int4to6[2], cntr3Int7, cntr3Int8);
}

}  // namespace

void write_card_cntrl1(const int32_t& cntrlMode, const int32_t& cntrlInt1,
                       const int32_t& cntrlInt2_plus1, const float& cntrlReal1,
                       const float& cntrlReal2, const int32_t& cntrlInt3, const int32_t& cntrlInt4,
                       const int32_t& cntrlInt5, const int32_t& cntrlInt6, const float& cntrlInt7,
                       const float& cntrlReal3, const float& cntrlReal4, const float& cntr2Real1,
                       const int32_t& cntr2Int1, const int32_t& cntr2Int2, const int32_t& cntr2Int3,
                       const int32_t& cntr2Int4, const int32_t* cntr3Int4to6,
                       const int32_t* cntr3Int1to3, const int32_t& cntr3Int7,
                       const int32_t& cntr3Int8, int32_t& failure_flag) {
  static const Layout cntr2("'CNTR2',F10.3,I5,2I3,I4");
  // cntrlReal1 is passed twice on purpose of the layout: it fills both columns 16-25 and 26-35.
  // cntrlInt7 is a float despite its name and goes to the F9.0 field.
  deck_write_card(failure_flag, cntrl_v1_layout(cntrlMode), cntrlInt1, cntrlInt2_plus1, cntrlReal1,
                  cntrlReal1, cntrlReal2, cntrlInt3, cntrlInt4, cntrlInt5, cntrlInt6, cntrlInt7,
                  cntrlReal3, cntrlReal4);
  // The three cards form one group in fixed order; after a failure the rest is not attempted and
  // the caller sees the flag as the failed write left it.
  if (failure_flag != 0) return;
  deck_write_card(failure_flag, cntr2, cntr2Real1, cntr2Int1, cntr2Int2, cntr2Int3, cntr2Int4);
  if (failure_flag != 0) return;
  write_cntr3(cntr3Int4to6, cntr3Int1to3, cntr3Int7, cntr3Int8, failure_flag);
}

void write_card_cntrl2(const int32_t& cntrlMode, const int32_t* cntrlOpt, const int32_t& cntrlInt1,
                       const float& cntrlReal1, const int32_t& cntrlInt3, const int32_t& cntrlInt4,
                       const int32_t& cntrlInt6, const float& cntrlInt7, const float& cntrlReal4,
                       const float& cntr2Real1, const int32_t& cntr2Int1, const int32_t& cntr2Int2,
                       const int32_t& cntr2Int3, const int32_t& cntr2Int4, const int32_t& cntr2Int5,
                       const int32_t* cntr3Int4to6, const int32_t* cntr3Int1to3,
                       const int32_t& cntr3Int7, const int32_t& cntr3Int8, int32_t& failure_flag) {
  // The mode digit, three option digits and a blank fill columns 6-10, where V1 prints its word.
  // From column 11 on, the fields sit in the same columns as in V1. The mode is printed as it is,
  // not reduced to zero or nonzero.
  static const Layout cntrl(
      "'CNTRL',I1,3I1,TR1,I3,I2,3E10.3,I10,I8,TR15,'1',I1,I1,F9.0,F10.0,F10.3");
  // This is the V1 CNTR2 line with one more field, cntr2Int5, in columns 31-33.
  static const Layout cntr2("'CNTR2',F10.3,I5,2I3,I4,I3");
  // V2 prints constants where V1 prints cntrlInt2 + 1, cntrlReal2, cntrlInt5 and cntrlReal3.
  deck_write_card(failure_flag, cntrl, cntrlMode, cntrlOpt[0], cntrlOpt[1], cntrlOpt[2], cntrlInt1,
                  int32_t{0}, cntrlReal1, cntrlReal1, 1.0f, cntrlInt3, cntrlInt4, int32_t{0},
                  cntrlInt6, cntrlInt7, 3000.0f, cntrlReal4);
  if (failure_flag != 0) return;
  deck_write_card(failure_flag, cntr2, cntr2Real1, cntr2Int1, cntr2Int2, cntr2Int3, cntr2Int4,
                  cntr2Int5);
  if (failure_flag != 0) return;
  write_cntr3(cntr3Int4to6, cntr3Int1to3, cntr3Int7, cntr3Int8, failure_flag);
}

void write_card_prplt(const int32_t& prpltInt1, const int32_t& prpltInt2, const int32_t& prpltInt3,
                      const double& prpltReal1, const int32_t* prpl2Flags, const int32_t& prpl2Int1,
                      int32_t& failure_flag) {
  static const Layout prplt("'PRPLT',TR5,I1,I1,TR3,I5,E15.8");
  // The thirteen flags are single digits side by side in columns 11-23, so prpl2Flags must have at
  // least thirteen entries; prpl2Int1 follows in columns 31-33.
  static const Layout prpl2("'PRPL2',TR5,13I1,TR7,I3");
  const int32_t* f = prpl2Flags;
  deck_write_card(failure_flag, prplt, prpltInt1, prpltInt2, prpltInt3, prpltReal1);
  if (failure_flag != 0) return;
  deck_write_card(failure_flag, prpl2, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9],
                  f[10], f[11], f[12], prpl2Int1);
}

void write_card_cntlp(const int32_t& cntlpInt1, const int32_t& cntlpInt2, int32_t& failure_flag) {
  static const Layout cntlp("'CNTLP',TR5,I5,I5");
  deck_write_card(failure_flag, cntlp, cntlpInt1, cntlpInt2);
}

void write_card_cntpr(const int32_t& int1, const int32_t& int2, const float& real1,
                      const float& real2, const float& real3, const float& real4,
                      const float& real5, const float& real6, int32_t& failure_flag) {
  // The 1P scale puts one digit before the decimal point in all six reals: 0.5 prints as 5.000E-01
  // rather than 0.500E+00.
  static const Layout cntpr("'CNTPR',TR3,I1,I1,1P,6E10.3");
  // The reals are not printed in parameter order: columns 11-70 take 2, 1, 6, 3, 4, 5.
  deck_write_card(failure_flag, cntpr, int1, int2, real2, real1, real6, real3, real4, real5);
}

void relabel_cntrl(const std::string& source, std::string& target, const int32_t& mode,
                   const int32_t& value, int32_t& failure_flag) {
  // Columns 1-10 (either head) and 64-79 (blanks and the "1") are passed over.
  static const Layout cntrl_fields("TR10,I3,I2,3E10.3,I10,I8,TR16,I1,I1,F9.0,F10.0,F10.3");
  failure_flag = 0;
  int32_t int1 = 0, int2 = 0, int3 = 0, int4 = 0, int5 = 0, int6 = 0;
  float real1a = 0, real1b = 0, real2 = 0, int7 = 0, real3 = 0, real4 = 0;
  // Taking the substring from position 0 cannot throw, even for an empty source; a line shorter
  // than 110 is simply passed on whole, and anything past column 110 is dropped.
  const std::string_view line = std::string_view(source).substr(0, 110);
  if (!read_record(cntrl_fields, line, &int1, &int2, &real1a, &real1b, &real2, &int3, &int4, &int5,
                   &int6, &int7, &real3, &real4)) {
    // target is not touched on this path, so it keeps its former text.
    failure_flag = 1;
    return;
  }
  // The first number read, int1, is replaced by value; the other eleven are printed again from
  // what was parsed. The output has the V1 head for mode, whichever head source had.
  target = format_record(cntrl_v1_layout(mode), value, int2, real1a, real1b, real2, int3, int4,
                         int5, int6, int7, real3, real4);
}
