// Property cards: one PROPT line per element, and the V2 truss tables.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cards.h"
#include "card_records.h"
#include "deck_channel.h"

namespace {

// The ten cell arrays of a solid or shell line in parameter order: seven
// arrays 0 to 6, then the three that fill columns 81-110 (V1: 7, 8, 9;
// V2: 10, 11, 9). Array 6 is int32, the others float32.
struct PropertyArrays {
  const Cell* a[10];
};

// The nine values that end a solid or shell line, as the line before wrote
// them. Property values repeat from element to element (a model has few
// materials), so a line whose nine values are, bit for bit, those of the line
// before takes that line's text instead of formatting it again: the text
// depends on the bits alone. Each chunk of lines keeps its own, so its first
// line is always formatted in full.
class RepeatedValues {
 public:
  using Values = card_records::ProptValues;

  // Writes the values' Values::length columns at dst.
  void put(char* dst, const Cell (&cells)[9]) {
    bool same = valid_;
    for (int k = 0; k < 9; ++k) same = same && cells[k].bits == bits_[k];
    if (same) {
      std::memcpy(dst, text_, sizeof text_);
      return;
    }
    Values::format_to(dst, cells[0], cells[1], cells[2], cells[3], cells[4], cells[5], cells[6],
                      cells[7], cells[8]);
    for (int k = 0; k < 9; ++k) bits_[k] = cells[k].bits;
    std::memcpy(text_, dst, sizeof text_);
    valid_ = true;
  }

 private:
  uint32_t bits_[9] = {};
  char text_[Values::length] = {};
  bool valid_ = false;
};

// Solid and shell lines of both generations. `group` is null for V1, whose
// column 7 is blank; the columns 21-110 take arrays 1, 0, 5, 2, 3, 4, then the
// three tail arrays.
void write_propt_lines(const int32_t& n, int32_t type_code, const int32_t* attr1,
                       const int32_t* group, const int32_t* attr2, const PropertyArrays& v,
                       int32_t& failure_flag) {
  using card_records::ProptHead1;
  using card_records::ProptHead2;
  constexpr std::size_t kLength = ProptHead1::length + RepeatedValues::Values::length;
  static_assert(kLength == 110);
  const auto& a = v.a;
  const auto line = [&](int64_t i, RepeatedValues& previous, char* dst) {
    const int32_t number = static_cast<int32_t>(i + 1);
    char* const values =
        dst + (group ? ProptHead2::format_to(dst, attr1[i], group[i], attr2[i], a[6][i], type_code,
                                             number)
                     : ProptHead1::format_to(dst, attr1[i], attr2[i], a[6][i], type_code, number));
    const Cell cells[9] = {a[1][i], a[0][i], a[5][i], a[2][i], a[3][i],
                           a[4][i], a[7][i], a[8][i], a[9][i]};
    previous.put(values, cells);
    return kLength;
  };
  const auto start = [](int64_t) { return RepeatedValues{}; };
  deck_write_card_each(failure_flag, n, kLength, start, line);
}

constexpr int32_t kShellType = 1;
constexpr int32_t kSolidType = 2;
constexpr int32_t kGapType = 3;
constexpr int32_t kRubberType = 4;
constexpr int32_t kTrussType = 5;

}  // namespace

void write_card_propt_solid1(const int32_t& n, const int32_t* attr1, const int32_t* attr2,
                             const Cell* extra0, const Cell* extra1, const Cell* extra2,
                             const Cell* extra3, const Cell* extra4, const Cell* extra5,
                             const Cell* extra6, const Cell* extra7, const Cell* extra8,
                             const Cell* extra9, int32_t& failure_flag) {
  const PropertyArrays v{
      {extra0, extra1, extra2, extra3, extra4, extra5, extra6, extra7, extra8, extra9}};
  write_propt_lines(n, kSolidType, attr1, nullptr, attr2, v, failure_flag);
}

void write_card_propt_shell1(const int32_t& n, const int32_t* attr1, const int32_t* attr2,
                             const Cell* extra0, const Cell* extra1, const Cell* extra2,
                             const Cell* extra3, const Cell* extra4, const Cell* extra5,
                             const Cell* extra6, const Cell* extra7, const Cell* extra8,
                             const Cell* extra9, int32_t& failure_flag) {
  const PropertyArrays v{
      {extra0, extra1, extra2, extra3, extra4, extra5, extra6, extra7, extra8, extra9}};
  write_propt_lines(n, kShellType, attr1, nullptr, attr2, v, failure_flag);
}

void write_card_propt_solid2(const int32_t& n, const int32_t* attr1, const int32_t* group_number,
                             const int32_t* attr2, const Cell* extra0, const Cell* extra1,
                             const Cell* extra2, const Cell* extra3, const Cell* extra4,
                             const Cell* extra5, const Cell* extra6, const Cell* extra10,
                             const Cell* extra11, const Cell* extra9, int32_t& failure_flag) {
  const PropertyArrays v{
      {extra0, extra1, extra2, extra3, extra4, extra5, extra6, extra10, extra11, extra9}};
  write_propt_lines(n, kSolidType, attr1, group_number, attr2, v, failure_flag);
}

void write_card_propt_shell2(const int32_t& n, const int32_t* attr1,
                             const int32_t* shell_group_number, const int32_t* attr2,
                             const Cell* extra0, const Cell* extra1, const Cell* extra2,
                             const Cell* extra3, const Cell* extra4, const Cell* extra5,
                             const Cell* extra6, const Cell* extra10, const Cell* extra11,
                             const Cell* extra9, int32_t& failure_flag) {
  const PropertyArrays v{
      {extra0, extra1, extra2, extra3, extra4, extra5, extra6, extra10, extra11, extra9}};
  write_propt_lines(n, kShellType, attr1, shell_group_number, attr2, v, failure_flag);
}

void write_card_propt_gap1(const int32_t& n, const float* vector2, const float* value2,
                           int32_t& failure_flag) {
  static const Layout gap("'PROPT',TR2,'0',TR1,I1,I10,1P,4E10.3");
  deck_write_card_each(failure_flag, n, gap.record_length(), [&](int64_t i, char* dst) {
    const float* v = vector2 + 3 * i;
    return format_record_to(gap, dst, kGapType, static_cast<int32_t>(i + 1), v[0], v[1], v[2],
                            value2[i]);
  });
}

void write_card_propt_rubb(const int32_t& n, const int32_t* attr1, const int32_t* group_number,
                           const Cell* extra2, const Cell* extra3, const Cell* extra0,
                           const Cell* extra5, const Cell* extra10, const Cell* extra11,
                           int32_t& failure_flag) {
  using Rubb = card_records::ProptRubb;
  // Columns 21-60 take arrays 2, 3, 5, 0: array 0 comes after array 5.
  deck_write_card_each(failure_flag, n, Rubb::length, [&](int64_t i, char* dst) {
    return Rubb::format_to(dst, attr1[i], group_number[i], kRubberType, static_cast<int32_t>(i + 1),
                           extra2[i], extra3[i], extra5[i], extra0[i], extra10[i], extra11[i]);
  });
}

void write_card_propt_truss(const int32_t& n, const int32_t* trussTableNo, int32_t& failure_flag) {
  static const Layout truss("'PROPT',I4,I1,I10");
  deck_write_card_each(failure_flag, n, truss.record_length(), [&](int64_t i, char* dst) {
    return format_record_to(truss, dst, trussTableNo[i], kTrussType, static_cast<int32_t>(i + 1));
  });
}

void write_card_trstb(const float& table_number, const int32_t& n_points, const double* points,
                      int32_t& failure_flag) {
  // The I5 field reads the 32 bits of the float slot as the integer they hold.
  static const Layout header("A5,I5,I5");
  static const Layout point("1P,2E15.8");
  deck_write_card(failure_flag, header, "TRSTB", table_number, n_points);
  if (failure_flag != 0) return;
  deck_write_card_each(failure_flag, n_points, point.record_length(), [&](int64_t p, char* dst) {
    const double* xy = points + 2 * p;
    return format_record_to(point, dst, xy[0], xy[1]);
  });
}
