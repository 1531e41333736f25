// Contact cards (node pairs, bodies with their surface triangles, body
// pairs) and the end card.

#include "cards.h"
#include "deck_channel.h"

// Turns contact data into fixed-column cards and hands them to the deck channel, which reports
// through failure_flag. The pair and triangle arrays are flat, with two and three node numbers to
// an entry, and node numbers go through deck_number before printing. A body is a header with its
// triangle count, followed by one line per triangle, while body ids and counts are printed as
// given.
void write_card_splnk(const int32_t& n, const int32_t* pairs, int32_t& failure_flag) {
  static const Layout splnk("'SPLNK',I10,I10,I6.6");
  static const int32_t code = 111000;
  deck_write_card_each(failure_flag, n, splnk.record_length(), [&](int64_t p, char* dst) {
    const int32_t* pair = pairs + 2 * p;
    // Second node first.
    return format_record_to(splnk, dst, deck_number(pair[1]), deck_number(pair[0]), code);
  });
}

void write_card_nbody(const int32_t& n, int32_t& failure_flag) {
  static const Layout nbody("'NBODY',I5");
  deck_write_card(failure_flag, nbody, n);
}

void write_card_body(const int32_t& body_id, const int32_t& n_tri, const int32_t* tri_nodes,
                     int32_t& failure_flag) {
  static const Layout body("'BODY ',I5,I10");
  static const Layout csurf("'CSURF',3I10");
  deck_write_card(failure_flag, body, body_id, n_tri);
  // Stopping here keeps CSURF lines from going out after a BODY header that failed.
  if (failure_flag != 0) return;
  deck_write_card_each(failure_flag, n_tri, csurf.record_length(), [&](int64_t t, char* dst) {
    // Triangle 2 starts at entry 6, so tri_nodes must hold 3 * n_tri entries.
    const int32_t* c = tri_nodes + 3 * t;
    // Corners 1, 3, 2: the deck's orientation is the reverse of the stored one.
    return format_record_to(csurf, dst, deck_number(c[0]), deck_number(c[2]), deck_number(c[1]));
  });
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
  deck_write_card(failure_flag, end);
}
