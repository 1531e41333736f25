#pragma once
// What the V1 and V2 deck writers share: the model's read and the deck's open,
// the failure count of a card group, single-precision copies, and the card
// groups both generations write alike.

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "conversion_options.h"
#include "file_identity.h"
#include "model.h"

// Counts the card writers of one group that reported a failed write. Once a
// writer has failed (and so closed the deck), no further writer of the group
// is called; the group's check point then reports the failure.
class CardGroup {
 public:
  // Calls `writer(failure_flag)` unless an earlier writer failed a write.
  template <class Writer>
  void card(Writer&& writer) {
    if (write_failed_) return;
    int32_t failure_flag = 0;
    writer(failure_flag);
    if (failure_flag != 0) {
      ++failures_;
      write_failed_ = true;
    }
  }
  // A failure that is not a failed write (the deck stays open).
  void count_failure() { ++failures_; }
  bool write_failed() const { return write_failed_; }
  bool failed() const { return failures_ > 0; }

  // The group's check point: true when the group failed. The group's records
  // still in the deck channel's buffer go to the file first, so a card counts
  // as written only once its records reached the file, and a deck fails at
  // the check point of the first card that could not be written, whether its
  // records were buffered or went to the file at once (one worker or many).
  bool failed_at_check_point();

 private:
  int32_t failures_ = 0;
  bool write_failed_ = false;
};

// Nearest single-precision copies of float64 values, made just before the
// card that prints them; the copy grows with the longest input.
class SingleCopy {
 public:
  const float* of(const double* values, int32_t n);

 private:
  std::vector<float> copy_ = std::vector<float>(12);
};

// dof_code of a link group: d1 x 100000 + ... + d6, wrapping as int32 does.
int32_t dof_code(const int32_t* dof);

// Clears the model, logs the start, reads the model file and logs the three
// count lines; `model_file` is the file read. false (with the message logged,
// nothing held) when the file cannot be read or `acceptable` refuses the
// model. From here on the log keeps off the model file.
bool read_model_for_deck(BinpModel& model, std::optional<FileIdentity>& model_file,
                         const std::string& model_name, const std::string& log_name,
                         bool (*acceptable)(const BinpModel&));

// Opens the deck with the run's options; false when it cannot be opened, with
// the message logged and the model released. A deck that is the model file or
// the log file (by any name, link or symlink) cannot be opened either: the
// deck would destroy the one or mix with the other. Once the deck is open the
// log keeps off it too.
bool open_deck_for(BinpModel& model, const std::optional<FileIdentity>& model_file,
                   const std::string& deck_name, const std::string& log_name,
                   const ConversionOptions& options);

inline constexpr char kWriteError[] = "\n### ERROR!! ###\nOT-NAME is Write-Error !\n";
// A writer's per-element arrays, or what a step allocates, cannot be had.
inline constexpr char kMemoryFailure[] = "\nmemory allocation failure!!\n";

// The deck writers' end on a failure after the deck was opened: the deck
// closed, `message` logged, the model released. Returns -1.
int32_t abandon_deck(BinpModel& model, const std::string& log_name, const char* message);

// The deck writers' end once the whole deck was written and closed: the
// model released, "--- DATA CONVERTER COMPLETE ---" logged. Returns 1.
int32_t complete_deck(BinpModel& model, const std::string& log_name);

// Runs a deck writer's steps, write() -> its result. A step that finds no
// memory for what it allocates on the way (a card's layout, a copy of its
// values) ends the run as a writer's arrays that cannot be created do: the
// deck closed, kMemoryFailure logged, -1; the model and
// all else the steps held go with them. The work on worker threads allocates
// nothing, so all of it is on this thread.
int32_t fail_for_memory(const std::string& log_name);
template <class Write>
int32_t write_or_fail_for_memory(const std::string& log_name, Write write) {
  try {
    return write();
  } catch (const std::bad_alloc&) {
    return fail_for_memory(log_name);
  }
}

// Writes the END card and closes the deck; false when the card or the last
// flush failed, so the deck is incomplete.
bool write_end_and_close();

// The control cards both generations write alike after their own CNTRL
// group: PRPLT with PRPL2, CNTLP, and CNTPR with the constants 0, 2 and six
// zeros.
void write_shared_control_cards(CardGroup& group, const ControlBlock& c);

// The load-curve cards of one group: NLOAD with `third` as its item count,
// then TBLLD with the curve narrowed to single precision.
void write_load_header(CardGroup& group, SingleCopy& times, SingleCopy& values,
                       const LoadGroup& load, int32_t load_number, int32_t third);

// KUKAN with the interval values narrowed to single precision, then NGLD.
void write_kukan_and_ngld(CardGroup& group, const BinpModel& model);

// The interval and load cards: KUKAN and NGLD, then, per load group in model
// order, group_cards(load, header) with the generation's cards of the group.
// header(third) numbers the group (1, 2, 3, ... over the groups that call
// it) and writes its load-curve cards with `third` as NLOAD's item count.
template <class GroupCards>
void write_interval_and_load_cards(CardGroup& group, const BinpModel& model,
                                   GroupCards group_cards) {
  write_kukan_and_ngld(group, model);
  SingleCopy times, values;
  int32_t load_number = 0;
  for (int32_t g = 0; g < model.nLoadGroups && !group.write_failed(); ++g) {
    const LoadGroup& load = model.loadGroups[g];
    group_cards(load, [&](int32_t third) {
      write_load_header(group, times, values, load, ++load_number, third);
    });
  }
}

// FORCE cards of a kind-0 group, DISP cards of a kind-1 group.
void write_force_cards(CardGroup& group, const LoadGroup& load);
void write_disp_cards(CardGroup& group, const LoadGroup& load);

// NGLK and, per link group, NPLNK and its PLNK cards.
void write_link_cards(CardGroup& group, const BinpModel& model);

// SPLNK, NBODY and the bodies with their CSURF cards of a model with a contact
// section.
void write_contact_node_and_body_cards(CardGroup& group, const BinpModel& model);

// The contact section: node pairs and bodies, then, when there is a body,
// one CBODY card per body pair in the generation's own form:
// pair_card(model, p, failure_flag).
template <class PairCard>
void write_contact_cards(CardGroup& group, const BinpModel& model, PairCard pair_card) {
  write_contact_node_and_body_cards(group, model);
  if (model.nBodies <= 0) return;
  for (int32_t p = 0; p < model.nBodyPairs && !group.write_failed(); ++p)
    group.card([&](int32_t& f) { pair_card(model, p, f); });
}

// Check points 3 and 4: the contact section when the model has one (its CBODY
// cards by pair_card), then END and the close of the deck. false when a card
// or the close failed: the deck is incomplete.
template <class PairCard>
bool write_contact_and_end(const BinpModel& model, PairCard pair_card) {
  CardGroup contact;
  if (model.hasBodies != 0) write_contact_cards(contact, model, pair_card);
  if (contact.failed_at_check_point()) return false;
  return write_end_and_close();
}
