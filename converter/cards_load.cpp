// Load cards: interval lines, load group headers and curves, and one line
// per loaded node or face.

#include "cards.h"
#include "deck_channel.h"

// Formats load data into fixed-column cards and sends them to the deck channel, with the outcome
// in failure_flag. Interval and curve tables become several lines from one call, while headers and
// loaded nodes or faces are one card per call, so the caller sets their order. Node numbers pass
// through deck_number; counts, load numbers and directions are printed as given.
void write_card_kukan(const int32_t& n, const float* values, const int32_t* ints,
                      int32_t& failure_flag) {
  static const Layout full("'KUKAN',3(E15.7,I10),' '");
  static const Layout two_pairs("'KUKAN',2(E15.7,I10),TR20,' '");
  static const Layout one_pair("'KUKAN',E15.7,I10,TR40,' '");
  // Entry 1 (index 0) is never written; the rest go out three to a line.
  const int32_t lines = n < 2 || n > 13 ? 0 : (n + 1) / 3;
  // The full layout is the longest of the three, 81 columns against 76 and 71, so its length
  // covers the shorter last lines.
  deck_write_card_each(failure_flag, lines, full.record_length(), [&](int64_t line, char* dst) {
    const int64_t j = 1 + 3 * line;
    const float* v = values + j;
    const int32_t* k = ints + j;
    // n - j counts the entries left from j on; a line before the last has more than three left and
    // falls to the default, which prints three.
    switch (n - j) {
      case 1: return format_record_to(one_pair, dst, v[0], k[0]);
      case 2: return format_record_to(two_pairs, dst, v[0], k[0], v[1], k[1]);
      default: return format_record_to(full, dst, v[0], k[0], v[1], k[1], v[2], k[2]);
    }
  });
}

void write_card_ngld(const int32_t& n, int32_t& failure_flag) {
  static const Layout ngld("'NGLD ',I5");
  deck_write_card(failure_flag, ngld, n);
}

void write_card_nload(const int32_t& load_number, const int32_t& n_curve, const int32_t& n_items,
                      int32_t& failure_flag) {
  static const Layout nload("'NLOAD',2I5,I10");
  deck_write_card(failure_flag, nload, load_number, n_curve, n_items);
}

void write_card_tblld(const int32_t& n, const float* times, const float* values,
                      int32_t& failure_flag) {
  static const Layout tblld("'TBLLD',2E15.7");
  deck_write_card_each(failure_flag, n, tblld.record_length(), [&](int64_t i, char* dst) {
    return format_record_to(tblld, dst, times[i], values[i]);
  });
}

void write_card_force(const int32_t& node, const float& v1, const float& v2, const float& v3,
                      const float& v4, const float& v5, const float& v6, int32_t& failure_flag) {
  static const Layout force("'FORCE',I10,3E15.8,3E15.8");
  deck_write_card(failure_flag, force, deck_number(node), v1, v2, v3, v4, v5, v6);
}

void write_card_disp(const int32_t& node, const float& v1, const float& v2, const float& v3,
                     int32_t& failure_flag) {
  static const Layout disp("'DISP ',I10,6E15.8");
  // The layout has six value fields; the last three are fixed zeros.
  deck_write_card(failure_flag, disp, deck_number(node), v1, v2, v3, 0.0f, 0.0f, 0.0f);
}

void write_card_press(const int32_t& node1, const int32_t& node2, const int32_t& node3,
                      const float& value, int32_t& failure_flag) {
  static const Layout press("'PRESS',3I10,E15.8");
  deck_write_card(failure_flag, press, deck_number(node1), deck_number(node2), deck_number(node3),
                  value);
}

void write_card_dirfc(const int32_t& node, const int32_t& dirA, const int32_t& dirB,
                      const float& value, int32_t& failure_flag) {
  static const Layout dirfc("'DIRFC',3I10,E15.8");
  // dirA and dirB share the node's field width but are not node numbers, so they skip deck_number.
  deck_write_card(failure_flag, dirfc, deck_number(node), dirA, dirB, value);
}

void write_card_load(int32_t& failure_flag) {
  static const Layout load("'LOAD ',2I5");
  // Both fields are constant, so this card is the same on every call.
  deck_write_card(failure_flag, load, int32_t{1}, int32_t{1});
}
