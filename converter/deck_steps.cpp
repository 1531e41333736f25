/*
 * Carries out the steps both deck generations share, from reading the model and opening the deck,
 * through the common card groups, to closing the deck and logging the outcome. Control starts with
 * the model read, whose file identity is passed on to the deck's open so that the deck cannot land
 * on the model. Cards then go through a CardGroup, which skips further writers once one has failed
 * and turns the failure into a result at its check point. The run ends in one of the closing
 * functions, whose return value of 1 or -1 tells the caller how it went.
 */
#include "deck_steps.h"

#include <charconv>
#include <string_view>

#include "binp_reader.h"
#include "cards.h"
#include "deck_channel.h"
#include "log.h"

namespace {

// The decimal text of a count for a message, held in place.
class Decimal {
 public:
  // The initializer of size_ writes the digits into text_, so text_ has to stay declared before
  // size_.
  explicit Decimal(int32_t value)
      : size_(static_cast<std::size_t>(std::to_chars(text_, text_ + sizeof text_, value).ptr -
                                       text_)) {}
  // The view points into this object: a temporary Decimal serves for the log call it is passed to,
  // but the view must not be kept longer.
  operator std::string_view() const { return {text_, size_}; }

 private:
  char text_[11];  // "-2147483648"
  std::size_t size_;
};

}  // namespace

bool CardGroup::failed_at_check_point() {
  // What the buffer holds was written since the last check point: this group's.
  if (!deck_flush()) {
    ++failures_;
    write_failed_ = true;
  }
  // Asks failed(), not write_failed(), so failures reported through count_failure() count here
  // too.
  return failed();
}

// The returned pointer holds until the next call on the same object, which overwrites or
// reallocates the copy. With n of 0 nothing is converted and the pointer is still non-null, since
// the vector starts with 12 entries.
const float* SingleCopy::of(const double* values, int32_t n) {
  if (n > static_cast<int32_t>(copy_.size())) copy_.resize(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) copy_[i] = static_cast<float>(values[i]);
  return copy_.data();
}

// Builds the number digit by digit: 1, 0, 1, 0, 0, 1 gives 101001. The sum is unsigned because
// large entries may overflow, which is undefined for signed integers.
int32_t dof_code(const int32_t* dof) {
  uint32_t code = 0;
  for (int k = 0; k < 6; ++k) code = code * 10u + static_cast<uint32_t>(dof[k]);
  return static_cast<int32_t>(code);
}

bool read_model_for_deck(BinpModel& model, std::optional<FileIdentity>& model_file,
                         const std::string& model_name, const std::string& log_name,
                         bool (*acceptable)(const BinpModel&)) {
  init_model(&model);
  // The log keeps off the model by its name until it is read, then off the
  // file read; nothing of an earlier run is kept off.
  log_keep_off(file_identity(model_name));
  log_message(log_name, "\n--- DATA CONVERTER START ---\n");
  model_file.reset();
  const bool read = read_binp(model_name.c_str(), model, &model_file) == 1;
  if (read && model_file) log_keep_off(model_file);
  // The order matters: `acceptable` sees the model only after a successful read.
  if (!read || !acceptable(model)) {
    if (read) release_model(&model);
    log_message(log_name, "\n### ERROR!! ###\nIN-NAME(%s) is not [.BINP] format !\n", {model_name});
    return false;
  }
  log_message(log_name, "   nNodes = %d\n", {Decimal(model.nNodes)});
  log_message(log_name, "   nSolid(nRubb) = %d(%d)\n",
              {Decimal(model.nSolid), Decimal(model.nRubb)});
  log_message(log_name, "   nShell = %d\n", {Decimal(model.nShell)});
  return true;
}

bool open_deck_for(BinpModel& model, const std::optional<FileIdentity>& model_file,
                   const std::string& deck_name, const std::string& log_name,
                   const ConversionOptions& options) {
  FileIdentity others[2]{};
  std::size_t n = 0;
  if (model_file) others[n++] = *model_file;
  if (const auto log = log_file_identity(log_name)) others[n++] = *log;
  // Starts as a failure, so the deck counts as open only when the call sets 0.
  int32_t failure_flag = 1;
  const int32_t length = static_cast<int32_t>(deck_name.size());
  // The span covers just the n identities found; an unused entry of `others` is not compared.
  open_deck_apart_from(deck_name.c_str(), length, std::span(others, n), options, failure_flag);
  if (failure_flag == 0) {
    // A log that reaches the deck's file later (a log that could not be made
    // before) drops its messages rather than write into the deck.
    if (const auto deck = deck_file_identity()) log_keep_off_deck(*deck);
    return true;
  }
  log_message(log_name, "\n### ERROR!! ###\nOT-NAME(%s) is Open-Error !\n", {deck_name});
  release_model(&model);
  return false;
}

int32_t abandon_deck(BinpModel& model, const std::string& log_name, const char* message) {
  // The close's own result is not looked at, since the run already returns -1.
  int32_t failure_flag = 0;
  close_deck(failure_flag);
  log_message(log_name, message);
  release_model(&model);
  return -1;
}

// Does not close the deck, so write_end_and_close() must have succeeded before.
int32_t complete_deck(BinpModel& model, const std::string& log_name) {
  release_model(&model);
  log_message(log_name, "--- DATA CONVERTER COMPLETE ---\n\n");
  return 1;
}

int32_t fail_for_memory(const std::string& log_name) {
  int32_t failure_flag = 0;
  close_deck(failure_flag);
  log_message(log_name, kMemoryFailure);
  return -1;
}

bool write_end_and_close() {
  CardGroup end;
  end.card([](int32_t& f) { write_card_end(f); });
  int32_t failure_flag = 0;
  // Runs even when the END card failed, and its flag is checked separately because buffered
  // records can still fail here.
  close_deck(failure_flag);
  return !end.failed() && failure_flag == 0;
}

void write_shared_control_cards(CardGroup& group, const ControlBlock& c) {
  group.card([&](int32_t& f) {
    write_card_prplt(c.prpltInt1, c.prpltInt2, c.prpltInt3, c.prpltReal1, c.prpl2Flags, c.prpl2Int1,
                     f);
  });
  group.card([&](int32_t& f) { write_card_cntlp(c.cntlpInt1, c.cntlpInt2, f); });
  group.card([&](int32_t& f) {
    const float zero = 0.0f;
    write_card_cntpr(0, 2, zero, zero, zero, zero, zero, zero, f);
  });
}

void write_kukan_and_ngld(CardGroup& group, const BinpModel& model) {
  SingleCopy kukan;
  const float* kukan_values = kukan.of(model.kukanValue, model.nKukan);
  group.card([&](int32_t& f) { write_card_kukan(model.nKukan, kukan_values, model.kukanInt, f); });
  group.card([&](int32_t& f) { write_card_ngld(model.nLoadGroups, f); });
}

// Needs two separate copies, as both pointers are in use when TBLLD is written.
void write_load_header(CardGroup& group, SingleCopy& times, SingleCopy& values,
                       const LoadGroup& load, int32_t load_number, int32_t third) {
  group.card([&](int32_t& f) { write_card_nload(load_number, load.nCurve, third, f); });
  const float* t = times.of(load.curveTime, load.nCurve);
  const float* v = values.of(load.curveValue, load.nCurve);
  group.card([&](int32_t& f) { write_card_tblld(load.nCurve, t, v, f); });
}

void write_force_cards(CardGroup& group, const LoadGroup& load) {
  // Values are stored by component, then item: c[2][i] is the third value of item i.
  const auto& c = load.itemValues;
  for (int32_t i = 0; i < load.nItems && !group.write_failed(); ++i)
    group.card([&](int32_t& f) {
      write_card_force(load.itemNodes[i], c[0][i], c[1][i], c[2][i], c[3][i], c[4][i], c[5][i], f);
    });
}

void write_disp_cards(CardGroup& group, const LoadGroup& load) {
  const auto& c = load.itemValues;
  for (int32_t i = 0; i < load.nItems && !group.write_failed(); ++i)
    group.card(
        [&](int32_t& f) { write_card_disp(load.itemNodes[i], c[0][i], c[1][i], c[2][i], f); });
}

void write_link_cards(CardGroup& group, const BinpModel& model) {
  group.card([&](int32_t& f) { write_card_nglk(model.nLinkGroups, f); });
  for (int32_t l = 0; l < model.nLinkGroups && !group.write_failed(); ++l) {
    const LinkGroup& link = model.linkGroups[l];
    // Link groups are numbered from 1 on the cards, while the array counts from 0.
    const int32_t link_number = l + 1;
    const int32_t code = dof_code(link.dof);
    group.card([&](int32_t& f) {
      write_card_plnk(link_number, link.nLinkNodes, link.linkNodes.get(), code, f);
    });
  }
}

void write_contact_node_and_body_cards(CardGroup& group, const BinpModel& model) {
  if (model.nContactPairs > 0)
    group.card(
        [&](int32_t& f) { write_card_splnk(model.nContactPairs, model.contactPairs.get(), f); });
  // Without bodies not even the NBODY card is written; SPLNK above does not depend on them.
  if (model.nBodies <= 0) return;
  group.card([&](int32_t& f) { write_card_nbody(model.nBodies, f); });
  for (int32_t b = 0; b < model.nBodies && !group.write_failed(); ++b)
    group.card([&](int32_t& f) {
      write_card_body(model.bodyId[b], model.bodyTriCount[b], model.bodyTriNodes[b].get(), f);
    });
}
