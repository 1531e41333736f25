// Mesh cards: title, nodes, element counts and one card per element.

#include <cstddef>

#include "cards.h"
#include "deck_channel.h"

namespace {

// The i-th card's number (0-based i) after `preceding`, wrapping like the
// deck's other numbers instead of overflowing.
int32_t running_number(int32_t preceding, int32_t i) {
  return static_cast<int32_t>(static_cast<uint32_t>(preceding) + static_cast<uint32_t>(i) + 1u);
}

}  // namespace

void write_card_title1(int32_t& failure_flag) {
  static const Layout title("'TITLE',' ZRv1.0 for VELDRIMANO KOSTEV V11.0'");
  failure_flag = 0;
  if (!deck_write(title)) return deck_fail(failure_flag);
}

void write_card_title2(int32_t& failure_flag) {
  static const Layout title("'TITLE',' ZRv2.0 for VELDRIMANO KOSTEV V11.0'");
  failure_flag = 0;
  if (!deck_write(title)) return deck_fail(failure_flag);
}

void write_card_node(const int32_t& n, const float* xyz, int32_t& failure_flag) {
  static const Layout cntnd("'CNTND     ',I10");
  static const Layout node("'NODE ',I10,1P,3E15.8");
  failure_flag = 0;
  if (!deck_write(cntnd, n)) return deck_fail(failure_flag);
  for (int32_t i = 0; i < n; ++i) {
    const float* p = xyz + 3 * static_cast<std::size_t>(i);
    if (!deck_write(node, i + 1, p[0], p[1], p[2])) return deck_fail(failure_flag);
  }
}

void write_card_cntel3(const int32_t& n_solid, const int32_t& n_shell, const int32_t& n_gap,
                       int32_t& failure_flag) {
  static const Layout cntel("'CNTEL',3I10");
  failure_flag = 0;
  if (!deck_write(cntel, n_solid, n_shell, n_gap)) return deck_fail(failure_flag);
}

void write_card_cntel5(const int32_t& n_solid, const int32_t& n_shell, const int32_t& n_gap,
                       const int32_t& n_rubb, const int32_t& n_truss, int32_t& failure_flag) {
  static const Layout cntel("'CNTEL',5I10");
  failure_flag = 0;
  if (!deck_write(cntel, n_solid, n_shell, n_gap, n_rubb, n_truss)) return deck_fail(failure_flag);
}

void write_card_solid(const int32_t& n, const int32_t* rubber_flag, const int32_t* conn,
                      int32_t& failure_flag) {
  static const Layout solid("'SOLID',5I10,'    4'");
  static const Layout rubb("'RUBB ',5I10");
  failure_flag = 0;
  int32_t solid_number = 0;
  int32_t rubb_number = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* c = conn + 4 * static_cast<std::size_t>(i);
    const bool is_rubber = rubber_flag[i] != 0;
    const int32_t number = is_rubber ? ++rubb_number : ++solid_number;
    if (!deck_write(is_rubber ? rubb : solid, number, deck_number(c[0]), deck_number(c[1]),
                    deck_number(c[2]), deck_number(c[3])))
      return deck_fail(failure_flag);
  }
}

void write_card_shell(const int32_t& n, const int32_t* conn, const float* thickness,
                      int32_t& failure_flag) {
  static const Layout shell("'SHELL',4I10,I5,E10.3");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* c = conn + 3 * static_cast<std::size_t>(i);
    // The triangle goes out first, third, second node.
    if (!deck_write(shell, i + 1, deck_number(c[0]), deck_number(c[2]), deck_number(c[1]),
                    int32_t{3}, thickness[i]))
      return deck_fail(failure_flag);
  }
}

void write_card_gap1(const int32_t& preceding, const int32_t& n, const int32_t* nodes,
                     const float* value, const float* vector, int32_t& failure_flag) {
  static const Layout gap("'GAP  ',3I10,1P,4E15.8");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    const std::size_t k = static_cast<std::size_t>(i);
    const int32_t* g = nodes + 2 * k;
    const float* v = vector + 3 * k;
    if (!deck_write(gap, running_number(preceding, i), deck_number(g[0]), deck_number(g[1]),
                    value[i], v[0], v[1], v[2]))
      return deck_fail(failure_flag);
  }
}

void write_card_gap2(const int32_t& n, const int32_t* nodes, int32_t& failure_flag) {
  static const Layout gap("'GAP  ',6I10");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* g = nodes + 6 * static_cast<std::size_t>(i);
    if (!deck_write(gap, deck_number(g[0]), deck_number(g[1]), deck_number(g[2]),
                    deck_number(g[3]), deck_number(g[4]), deck_number(g[5])))
      return deck_fail(failure_flag);
  }
}

void write_card_truss(const int32_t& preceding, const int32_t& n, const int32_t* nodes,
                      int32_t& failure_flag) {
  static const Layout truss("'TRUSS',3I10");
  failure_flag = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t* t = nodes + 2 * static_cast<std::size_t>(i);
    if (!deck_write(truss, running_number(preceding, i), deck_number(t[0]), deck_number(t[1])))
      return deck_fail(failure_flag);
  }
}
