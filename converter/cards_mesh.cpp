// Mesh cards: title, nodes, element counts and one card per element.

#include <cstddef>
#include <vector>

#include "cards.h"
#include "card_records.h"
#include "deck_channel.h"

namespace {

// The i-th card's number (0-based i) after `preceding`, wrapping like the
// deck's other numbers instead of overflowing.
int32_t running_number(int32_t preceding, int64_t i) {
  // The sum is done in unsigned arithmetic because signed overflow would be undefined. With
  // preceding = 10, card 0 gets number 11.
  return static_cast<int32_t>(static_cast<uint32_t>(preceding) + static_cast<uint32_t>(i) + 1u);
}

// The rubber solids (nonzero flags) before solid i, from a count kept per
// block of solids and the flags of i's own block before it.
class RubberCounts {
 public:
  RubberCounts(int32_t n, const int32_t* flag) : flag_(flag) {
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
      // The count is stored before flag i is added, so each entry covers only the solids ahead of
      // its block.
      if (i % kBlock == 0) block_start_.push_back(count);
      count += flag[i] != 0 ? 1 : 0;
    }
  }
  int32_t before(int64_t i) const {
    // before(5000) takes the stored count for solids 0 to 4095 and adds the flags of 4096 to 4999,
    // so a lookup scans at most 4095 flags. i must be below n: with n = 4096 there is an entry for
    // block 0 only.
    const int64_t block = i / kBlock;
    int32_t count = block_start_[static_cast<std::size_t>(block)];
    for (int64_t j = block * kBlock; j < i; ++j) count += flag_[j] != 0 ? 1 : 0;
    return count;
  }

 private:
  // A smaller block means a longer table and shorter scans; the counts returned do not depend on
  // it.
  static constexpr int32_t kBlock = 4096;
  // Borrowed, not copied: the flags must stay alive and unchanged while before() is in use.
  const int32_t* flag_;
  std::vector<int32_t> block_start_;
};

}  // namespace

void write_card_title1(int32_t& failure_flag) {
  static const Layout title("'TITLE',' ZRv1.0 for VELDRIMANO KOSTEV V11.0'");
  deck_write_card(failure_flag, title);
}

void write_card_title2(int32_t& failure_flag) {
  static const Layout title("'TITLE',' ZRv2.0 for VELDRIMANO KOSTEV V11.0'");
  deck_write_card(failure_flag, title);
}

void write_card_node(const int32_t& n, const float* xyz, int32_t& failure_flag) {
  static const Layout cntnd("'CNTND     ',I10");
  using card_records::Node;
  deck_write_card(failure_flag, cntnd, n);
  // The node lines are skipped if the card with their count failed.
  if (failure_flag != 0) return;
  deck_write_card_each(failure_flag, n, Node::length, [xyz](int64_t i, char* dst) {
    const float* p = xyz + 3 * i;
    // A node's number is its position plus one; i stays below n, an int32, so the cast loses
    // nothing.
    return Node::format_to(dst, static_cast<int32_t>(i + 1), p[0], p[1], p[2]);
  });
}

void write_card_cntel3(const int32_t& n_solid, const int32_t& n_shell, const int32_t& n_gap,
                       int32_t& failure_flag) {
  static const Layout cntel("'CNTEL',3I10");
  deck_write_card(failure_flag, cntel, n_solid, n_shell, n_gap);
}

void write_card_cntel5(const int32_t& n_solid, const int32_t& n_shell, const int32_t& n_gap,
                       const int32_t& n_rubb, const int32_t& n_truss, int32_t& failure_flag) {
  static const Layout cntel("'CNTEL',5I10");
  deck_write_card(failure_flag, cntel, n_solid, n_shell, n_gap, n_rubb, n_truss);
}

void write_card_solid(const int32_t& n, const int32_t* rubber_flag, const int32_t* conn,
                      int32_t& failure_flag) {
  using card_records::Rubb;
  using card_records::Solid;
  // Both kinds go through one writer call that is given Solid::length per card, so a rubber card
  // must not be longer.
  static_assert(Rubb::length <= Solid::length);
  // Each kind is numbered from 1 in stored order; a chunk of solids starts
  // its numbers from the rubber solids counted before it.
  struct Numbers {
    int32_t solid, rubb;  // the last of each kind written
  };
  // Counted in one pass up front, so that a chunk can find its starting numbers without waiting
  // for the chunks before it.
  const RubberCounts rubber(n, rubber_flag);
  const auto start = [&rubber](int64_t first) {
    const int32_t rubb = rubber.before(first);
    // If 1200 of the first 5000 solids are rubber, a chunk starting at 5000 gets solid = 3800 and
    // rubb = 1200, and its next plain solid is number 3801.
    return Numbers{static_cast<int32_t>(first) - rubb, rubb};
  };
  const auto card = [&](int64_t i, Numbers& number, char* dst) {
    const int32_t* c = conn + 4 * i;
    const int32_t a = deck_number(c[0]), b = deck_number(c[1]), d = deck_number(c[2]),
                  e = deck_number(c[3]);
    // The increment comes before the print because Numbers holds the last number used. Only the
    // counter of the kind written moves, so the cards of a chunk must be formatted in stored
    // order.
    return rubber_flag[i] != 0 ? Rubb::format_to(dst, ++number.rubb, a, b, d, e)
                               : Solid::format_to(dst, ++number.solid, a, b, d, e);
  };
  deck_write_card_each(failure_flag, n, Solid::length, start, card);
}

void write_card_shell(const int32_t& n, const int32_t* conn, const float* thickness,
                      int32_t& failure_flag) {
  static const Layout shell("'SHELL',4I10,I5,E10.3");
  // The triangle goes out first, third, second node.
  deck_write_card_each(failure_flag, n, shell.record_length(), [&](int64_t i, char* dst) {
    const int32_t* c = conn + 3 * i;
    // The constant 3 fills the I5 field between the nodes and the thickness.
    return format_record_to(shell, dst, static_cast<int32_t>(i + 1), deck_number(c[0]),
                            deck_number(c[2]), deck_number(c[1]), int32_t{3}, thickness[i]);
  });
}

void write_card_gap1(const int32_t& preceding, const int32_t& n, const int32_t* nodes,
                     const float* value, const float* vector, int32_t& failure_flag) {
  // The 1P scale applies to all four reals, the value and the three vector components.
  static const Layout gap("'GAP  ',3I10,1P,4E15.8");
  deck_write_card_each(failure_flag, n, gap.record_length(), [&](int64_t i, char* dst) {
    const int32_t* g = nodes + 2 * i;
    const float* v = vector + 3 * i;
    // Numbering carries on after the preceding elements instead of restarting at 1.
    return format_record_to(gap, dst, running_number(preceding, i), deck_number(g[0]),
                            deck_number(g[1]), value[i], v[0], v[1], v[2]);
  });
}

void write_card_gap2(const int32_t& n, const int32_t* nodes, int32_t& failure_flag) {
  // This form has no element number: all six fields are node numbers, taken six per card from a
  // flat array.
  static const Layout gap("'GAP  ',6I10");
  deck_write_card_each(failure_flag, n, gap.record_length(), [&](int64_t i, char* dst) {
    const int32_t* g = nodes + 6 * i;
    return format_record_to(gap, dst, deck_number(g[0]), deck_number(g[1]), deck_number(g[2]),
                            deck_number(g[3]), deck_number(g[4]), deck_number(g[5]));
  });
}

void write_card_truss(const int32_t& preceding, const int32_t& n, const int32_t* nodes,
                      int32_t& failure_flag) {
  static const Layout truss("'TRUSS',3I10");
  deck_write_card_each(failure_flag, n, truss.record_length(), [&](int64_t i, char* dst) {
    // Two nodes per truss, so truss i starts at entry 2 * i.
    const int32_t* t = nodes + 2 * i;
    return format_record_to(truss, dst, running_number(preceding, i), deck_number(t[0]),
                            deck_number(t[1]));
  });
}
