// The V1 deck: mesh, control and property cards, tested at check point 1;
// interval, load and link cards, tested at check point 2; contact cards
// (check point 3); END (check point 4). Each check point ends the deck as a
// failure when a card since the one before failed. Every array of the model
// is freed once no later card reads it (kV1Releases).

#include "cards.h"
#include "deck_releases.h"
#include "deck_steps.h"
#include "solv.h"

namespace {

// V1 has no card for pressure or directional loads, and the file holds no
// displacement values for them: a deck written for such a group would be
// wrong, so the model is refused. Groups of these kinds without nodes are
// written like any other.
bool acceptable_for_v1(const BinpModel& model) {
  for (int32_t g = 0; g < model.nLoadGroups; ++g) {
    const LoadGroup& load = model.loadGroups[g];
    if ((load.kind == 2 || load.kind == 3) && load.nItems > 0) return false;
  }
  return true;
}

void write_mesh_cards(CardGroup& group, const BinpModel& m, const int32_t* rubber_flag) {
  group.card([&](int32_t& f) { write_card_title1(f); });
  group.card([&](int32_t& f) { write_card_node(m.nNodes, m.nodeXyz.get(), f); });
  group.card([&](int32_t& f) { write_card_cntel3(m.nSolid, m.nShell, m.nGapV1, f); });
  group.card([&](int32_t& f) { write_card_solid(m.nSolid, rubber_flag, m.solidConn.get(), f); });
  if (m.nShell > 0)
    group.card([&](int32_t& f) {
      write_card_shell(m.nShell, m.shellConn.get(), m.shellThickness.get(), f);
    });
  if (m.nGapV1 > 0)
    group.card([&](int32_t& f) {
      const int32_t preceding = 0;
      write_card_gap1(preceding, m.nGapV1, m.gapV1Nodes.get(), m.gapV1Value.get(),
                      m.gapV1Vector.get(), f);
    });
}

void write_control_cards(CardGroup& group, const ControlBlock& c) {
  const int32_t int2_plus1 = static_cast<int32_t>(static_cast<uint32_t>(c.cntrlInt2) + 1u);
  const float real1 = static_cast<float>(c.cntrlReal1);
  const float int7 = static_cast<float>(c.cntrlInt7);
  const float real3 = static_cast<float>(c.cntrlReal3);
  const int32_t cntr3_456[3] = {c.cntr3Int4, c.cntr3Int5, c.cntr3Int6};
  const int32_t cntr3_123[3] = {c.cntr3Int1, c.cntr3Int2, c.cntr3Int3};
  group.card([&](int32_t& f) {
    write_card_cntrl1(c.cntrlMode, c.cntrlInt1, int2_plus1, real1, c.cntrlReal2, c.cntrlInt3,
                      c.cntrlInt4, c.cntrlInt5, c.cntrlInt6, int7, real3, c.cntrlReal4,
                      c.cntr2Real1, c.cntr2Int1, c.cntr2Int2, c.cntr2Int3, c.cntr2Int4, cntr3_456,
                      cntr3_123, c.cntr3Int7, c.cntr3Int8, f);
  });
  write_shared_control_cards(group, c);
}

void write_property_cards(CardGroup& group, const BinpModel& m) {
  const auto& x = m.solidExtra;
  group.card([&](int32_t& f) {
    write_card_propt_solid1(m.nSolid, m.solidAttr1.get(), m.solidAttr2.get(), x[0].get(),
                            x[1].get(), x[2].get(), x[3].get(), x[4].get(), x[5].get(), x[6].get(),
                            x[7].get(), x[8].get(), x[9].get(), f);
  });
  if (m.nShell > 0) {
    const auto& s = m.shellExtra;
    group.card([&](int32_t& f) {
      write_card_propt_shell1(m.nShell, m.shellAttr1.get(), m.shellAttr2.get(), s[0].get(),
                              s[1].get(), s[2].get(), s[3].get(), s[4].get(), s[5].get(),
                              s[6].get(), s[7].get(), s[8].get(), s[9].get(), f);
    });
  }
  if (m.nGapV1 > 0)
    group.card([&](int32_t& f) {
      write_card_propt_gap1(m.nGapV1, m.gapV1Vector2.get(), m.gapV1Value2.get(), f);
    });
}

// Every load group is numbered; kind 0 gets FORCE cards, any other kind DISP
// cards (the model check leaves no pressure or directional group with items).
void write_load_cards(CardGroup& group, const BinpModel& m) {
  write_interval_and_load_cards(group, m, [&](const LoadGroup& load, auto header) {
    header(load.nItems);
    if (load.kind == 0)
      write_force_cards(group, load);
    else
      write_disp_cards(group, load);
  });
}

int32_t write_v1_deck(const std::string& model_name, const std::string& deck_name,
                      const std::string& log_name, const ConversionOptions& options) {
  BinpModel model;
  ElementTags tags;
  const auto release = [&](V1Step step) { release_after(kV1Releases, step, model, tags); };
  std::optional<FileIdentity> model_file;
  if (!read_model_for_deck(model, model_file, model_name, log_name, acceptable_for_v1)) return -1;
  release(V1Step::read);
  if (!open_deck_for(model, model_file, deck_name, log_name, options)) return -1;

  tags.rubberFlag = zeroed_flags(model.nSolid);
  if (!tags.rubberFlag) return abandon_deck(model, log_name, kMemoryFailure);

  CardGroup check1;
  write_mesh_cards(check1, model, tags.rubberFlag.get());
  release(V1Step::mesh_cards);
  write_control_cards(check1, model.controlBlock);
  write_property_cards(check1, model);
  release(V1Step::property_cards);
  if (check1.failed_at_check_point()) return abandon_deck(model, log_name, kWriteError);

  CardGroup check2;
  write_load_cards(check2, model);
  release(V1Step::load_cards);
  write_link_cards(check2, model);
  release(V1Step::link_cards);
  if (check2.failed_at_check_point()) return abandon_deck(model, log_name, kWriteError);

  const bool ended = write_contact_and_end(model, [](const BinpModel& m, int32_t p, int32_t& f) {
    write_card_cbody1(m.bodyPairs[2 * p], m.bodyPairs[2 * p + 1], f);
  });
  release(V1Step::contact_and_end);
  if (!ended) return abandon_deck(model, log_name, kWriteError);
  return complete_deck(model, log_name);
}

}  // namespace

int32_t write_solv1(const std::string& model_name, const std::string& deck_name,
                    const std::string& log_name, const ConversionOptions& options) {
  return write_or_fail_for_memory(
      log_name, [&] { return write_v1_deck(model_name, deck_name, log_name, options); });
}
