// Link and velocity cards.

#include "cards.h"
#include "deck_channel.h"

// Formats link and velocity cards and sends them to the deck channel; a link is a header with its
// node count, then one line per node.
void write_card_nglk(const int32_t& n, int32_t& failure_flag) {
  static const Layout nglk("'NGLK ',I5");
  deck_write_card(failure_flag, nglk, n);
}

void write_card_plnk(const int32_t& link_number, const int32_t& n, const int32_t* nodes,
                     const int32_t& dof_code, int32_t& failure_flag) {
  static const Layout nplnk("'NPLNK',I5,I7");
  static const Layout plnk("'PLNK ',I10,I6.6");
  deck_write_card(failure_flag, nplnk, link_number, n);
  if (failure_flag != 0) return;
  deck_write_card_each(failure_flag, n, plnk.record_length(), [&](int64_t k, char* dst) {
    // The same dof_code goes on each line, zero-padded to six digits: 101 prints as 000101.
    return format_record_to(plnk, dst, deck_number(nodes[k]), dof_code);
  });
}

void write_card_vel(const int32_t& group_number, const float* velocity, int32_t& failure_flag) {
  static const Layout vel("'VEL  ',I5,3E15.8");
  deck_write_card(failure_flag, vel, group_number, velocity[0], velocity[1], velocity[2]);
}
