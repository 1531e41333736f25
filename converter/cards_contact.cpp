// Contact cards (node pairs, bodies with their surface triangles, body
// pairs) and the end card.

#include <cstddef>

#include "cards.h"
#include "deck_channel.h"

// Turns contact pairs, bodies and the closing line into fixed-column records and passes each to
// the deck channel through deck_write or deck_write_card. Each layout is a function-local static,
// built on the first call and reused afterwards. Node numbers go through deck_number, while body
// ids, counts and pair entries are printed as passed. A loop returns through deck_fail at its
// first failed record, so the rest of that card is not attempted.
void write_card_splnk(const int32_t& n, const int32_t* pairs, int32_t& failure_flag) {
  static const Layout splnk("'SPLNK',I10,I10,I6.6");
  static const int32_t code = 111000;
  failure_flag = 0;
  for (int32_t p = 0; p < n; ++p) {
    // Widened before the multiplication, because 2 * p in int32_t would overflow from p =
    // 1073741824 on.
    const int32_t* pair = pairs + 2 * static_cast<std::size_t>(p);
    // Second node first.
    if (!deck_write(splnk, deck_number(pair[1]), deck_number(pair[0]), code))
      return deck_fail(failure_flag);
  }
}

void write_card_nbody(const int32_t& n, int32_t& failure_flag) {
  static const Layout nbody("'NBODY',I5");
  deck_write_card(failure_flag, nbody, n);
}

void write_card_body(const int32_t& body_id, const int32_t& n_tri, const int32_t* tri_nodes,
                     int32_t& failure_flag) {
  static const Layout body("'BODY ',I5,I10");
  static const Layout csurf("'CSURF',3I10");
  failure_flag = 0;
  // n_tri is printed before the loop runs, so the header announces the full count even if a later
  // CSURF fails.
  if (!deck_write(body, body_id, n_tri)) return deck_fail(failure_flag);
  for (int32_t t = 0; t < n_tri; ++t) {
    const int32_t* c = tri_nodes + 3 * static_cast<std::size_t>(t);
    // Corners 1, 3, 2: the deck's orientation is the reverse of the stored one.
    if (!deck_write(csurf, deck_number(c[0]), deck_number(c[2]), deck_number(c[1])))
      return deck_fail(failure_flag);
  }
}

void write_card_cbody1(const int32_t& entry1, const int32_t& entry2, int32_t& failure_flag) {
  static const Layout cbody("'CBODY',I5,I5");
  deck_write_card(failure_flag, cbody, entry1, entry2);
}

void write_card_cbody2(const int32_t& entry1, const int32_t& entry2, const float& value1,
                       const float& value2, int32_t& failure_flag) {
  static const Layout cbody("'CBODY',I5,I5,2E10.3");
  deck_write_card(failure_flag, cbody, entry1, entry2, value1, value2);
}

void write_card_end(int32_t& failure_flag) {
  static const Layout end("'END  '");
  failure_flag = 0;
  if (!deck_write(end)) return deck_fail(failure_flag);
}
