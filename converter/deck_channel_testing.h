#pragma once
// The deck channel as tests see it: the seam that makes the deck's file fail
// as a full disk would, and whether the channel is open. Only tests include
// this; the program never arms the seam.

#include <cstdint>

// How the deck's file fails. Armed while the channel is closed, it holds from
// the next open; armed while it is open, from now on; either way for that one
// deck: the following open starts without it. Arming replaces what was armed
// before, and DeckFileFaults{} arms nothing.
struct DeckFileFaults {
  // This record write (1-based) fails as on a full disk: it is not written,
  // the records before it reach the file. 0: none.
  int64_t failing_record = 0;
  // The file takes only this many more bytes: the write that reaches past
  // them is short, the next one fails with ENOSPC. -1: no limit.
  int64_t room = -1;
};
void deck_arm_faults(const DeckFileFaults& faults);

// Whether the channel is open on a deck.
bool deck_is_open();
