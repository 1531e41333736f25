// Property cards: one PROPT line per element, and the V2 truss tables.

#include <cstddef>

#include "cards.h"
#include "deck_channel.h"

namespace {

// The ten cell arrays of a solid or shell line in parameter order: seven
// arrays 0 to 6, then the three that fill columns 81-110 (V1: 7, 8, 9;
// V2: 10, 11, 9). Array 6 is int32, the others float32.
struct PropertyArrays {
  const Cell* a[10];
};

// Solid and shell lines of both generations. `group` is null for V1, whose
// column 7 is blank; the columns 21-110 take arrays 1, 0, 5, 2, 3, 4, then the
// three tail arrays.
void write_propt_lines(const int32_t& n, int32_t type_code, const int32_t* attr1,
                       const int32_t* group, const int32_t* attr2, const PropertyArrays& v,
                       int32_t& failure_flag) {
  static const Layout v1("'PROPT',I1,TR1,I1,I1,I1,I10,1P,9E10.3");
  static const Layout v2("'PROPT',I1,I1,I1,I1,I1,I10,1P,9E10.3");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    const auto e = [&](int k) { return v.a[k][i].f32(); };
    const int32_t attr6 = v.a[6][i].i32();
    const bool ok =
        group ? deck_write(v2, attr1[i], group[i], attr2[i], attr6, type_code, i + 1, e(1), e(0),
                           e(5), e(2), e(3), e(4), e(7), e(8), e(9))
              : deck_write(v1, attr1[i], attr2[i], attr6, type_code, i + 1, e(1), e(0), e(5),
                           e(2), e(3), e(4), e(7), e(8), e(9));
    if (!ok) return deck_fail(failure_flag);
  }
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
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float* v = vector2 + 3 * static_cast<std::size_t>(i);
    if (!deck_write(gap, kGapType, i + 1, v[0], v[1], v[2], value2[i]))
      return deck_fail(failure_flag);
  }
}

void write_card_propt_rubb(const int32_t& n, const int32_t* attr1, const int32_t* group_number,
                           const Cell* extra2, const Cell* extra3, const Cell* extra0,
                           const Cell* extra5, const Cell* extra10, const Cell* extra11,
                           int32_t& failure_flag) {
  static const Layout rubb("'PROPT',I1,I1,'0',TR1,I1,I10,1P,4E10.3,TR20,1P,2E10.3");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    // Columns 21-60 take arrays 2, 3, 5, 0: array 0 comes after array 5.
    if (!deck_write(rubb, attr1[i], group_number[i], kRubberType, i + 1, extra2[i].f32(),
                    extra3[i].f32(), extra5[i].f32(), extra0[i].f32(), extra10[i].f32(),
                    extra11[i].f32()))
      return deck_fail(failure_flag);
  }
}

void write_card_propt_truss(const int32_t& n, const int32_t* trussTableNo, int32_t& failure_flag) {
  static const Layout truss("'PROPT',I4,I1,I10");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!deck_write(truss, trussTableNo[i], kTrussType, i + 1)) return deck_fail(failure_flag);
}

void write_card_trstb(const float& table_number, const int32_t& n_points, const double* points,
                      int32_t& failure_flag) {
  // The I5 field reads the 32 bits of the float slot as the integer they hold.
  static const Layout header("A5,I5,I5");
  static const Layout point("1P,2E15.8");
  failure_flag = 0;
  if (!deck_write(header, "TRSTB", table_number, n_points)) return deck_fail(failure_flag);
  for (int32_t p = 0; p < n_points; ++p) {
    const double* xy = points + 2 * static_cast<std::size_t>(p);
    if (!deck_write(point, xy[0], xy[1])) return deck_fail(failure_flag);
  }
}
