// The V2 deck, in five logged stages: mesh (1), control (2) and property
// cards (3), tested at check point 1; then, with the boundary faces of the
// solids found for the pressure loads, interval and load cards (4), link and
// velocity cards (5), tested at check point 2; contact cards (check point 3);
// END (check point 4).
//
// The boundary faces are searched for on a second thread while stages 1 to 3
// are written (on the writer's own thread when the cards are formatted on
// one), and every array of the model is freed once no later card reads
// it (kV2Releases), so that the search's working memory does not come on top
// of the whole model.

#include <bit>
#include <memory>
#include <new>

#include "cards.h"
#include "conversion_options.h"
#include "deck_releases.h"
#include "deck_steps.h"
#include "log.h"
#include "solv.h"
#include "surface.h"
#include "worker_thread.h"

namespace {

bool members_in_range(const int32_t* members, int32_t count, int32_t limit) {
  for (int32_t i = 0; i < count; ++i)
    if (members[i] < 0 || members[i] >= limit) return false;
  return true;
}

// The V2 deck splits the rubber solids off and tags elements by group: a
// model whose rubber count or group members leave their element ranges has
// no meaningful deck and is refused like an unreadable file. (Shell members
// are not used when the model has no shells.)
bool acceptable_for_v2(const BinpModel& m) {
  if (m.nRubb < 0 || m.nRubb > m.nSolid) return false;
  for (int32_t g = 0; g < m.nElementGroups; ++g) {
    const ElementGroup& e = m.elementGroups[g];
    if (!members_in_range(e.solidMembers.get(), e.nSolidMembers, m.nSolid)) return false;
    if (m.nShell > 0 && !members_in_range(e.shellMembers.get(), e.nShellMembers, m.nShell))
      return false;
  }
  return true;
}

// rubberFlag, group_number and, when there are shells, shell_group_number,
// from the deck's opening to check point 1; false when one cannot be made.
bool create_tags(ElementTags& tags, const BinpModel& m) {
  tags.rubberFlag = zeroed_flags(m.nSolid);
  tags.group_number = zeroed_flags(m.nSolid);
  if (m.nShell >= 1) tags.shell_group_number = zeroed_flags(m.nShell);
  return tags.rubberFlag && tags.group_number && (m.nShell < 1 || tags.shell_group_number);
}

// The last nRubb solids are rubber; every element listed by a group takes
// the 1-based number of the last group that lists it.
void set_tags(ElementTags& tags, const BinpModel& m) {
  for (int32_t i = m.nSolid - m.nRubb; i < m.nSolid; ++i) tags.rubberFlag[i] = 1;
  for (int32_t g = 0; g < m.nElementGroups; ++g) {
    const ElementGroup& e = m.elementGroups[g];
    for (int32_t k = 0; k < e.nSolidMembers; ++k) tags.group_number[e.solidMembers[k]] = g + 1;
    if (m.nShell > 0)
      for (int32_t k = 0; k < e.nShellMembers; ++k)
        tags.shell_group_number[e.shellMembers[k]] = g + 1;
  }
}

void write_mesh_cards(CardGroup& group, const BinpModel& m, const ElementTags& tags) {
  group.card([&](int32_t& f) { write_card_title2(f); });
  group.card([&](int32_t& f) { write_card_node(m.nNodes, m.nodeXyz.get(), f); });
  const int32_t n_plain = m.nSolid - m.nRubb;
  group.card(
      [&](int32_t& f) { write_card_cntel5(n_plain, m.nShell, m.nGapV2, m.nRubb, m.nTruss, f); });
  group.card(
      [&](int32_t& f) { write_card_solid(m.nSolid, tags.rubberFlag.get(), m.solidConn.get(), f); });
  if (m.nShell > 0)
    group.card([&](int32_t& f) {
      write_card_shell(m.nShell, m.shellConn.get(), m.shellThickness.get(), f);
    });
  if (m.nGapV2 > 0)
    group.card([&](int32_t& f) { write_card_gap2(m.nGapV2, m.gapV2Data.get(), f); });
  if (m.nTruss > 0)
    group.card([&](int32_t& f) {
      const int32_t preceding = 0;
      write_card_truss(preceding, m.nTruss, m.trussNodes.get(), f);
    });
}

void write_control_cards(CardGroup& group, const ControlBlock& c) {
  const int32_t opts[3] = {c.cntrlOpt1, c.cntrlOpt2, c.cntrlOpt3};
  const int32_t cntr3_456[3] = {c.cntr3Int4, c.cntr3Int5, c.cntr3Int6};
  const int32_t cntr3_123[3] = {c.cntr3Int1, c.cntr3Int2, c.cntr3Int3};
  const float real1 = static_cast<float>(c.cntrlReal1);
  const float int7 = static_cast<float>(c.cntrlInt7);
  group.card([&](int32_t& f) {
    write_card_cntrl2(c.cntrlMode, opts, c.cntrlInt1, real1, c.cntrlInt3, c.cntrlInt4, c.cntrlInt6,
                      int7, c.cntrlReal4, c.cntr2Real1, c.cntr2Int1, c.cntr2Int2, c.cntr2Int3,
                      c.cntr2Int4, c.cntr2Int5, cntr3_456, cntr3_123, c.cntr3Int7, c.cntr3Int8, f);
  });
  write_shared_control_cards(group, c);
}

void write_property_cards(CardGroup& group, const BinpModel& m, const ElementTags& tags) {
  const auto& x = m.solidExtra;
  const int32_t n_plain = m.nSolid - m.nRubb;
  if (n_plain > 0)
    group.card([&](int32_t& f) {
      write_card_propt_solid2(n_plain, m.solidAttr1.get(), tags.group_number.get(),
                              m.solidAttr2.get(), x[0].get(), x[1].get(), x[2].get(), x[3].get(),
                              x[4].get(), x[5].get(), x[6].get(), x[10].get(), x[11].get(),
                              x[9].get(), f);
    });
  if (m.nShell > 0) {
    const auto& s = m.shellExtra;
    group.card([&](int32_t& f) {
      write_card_propt_shell2(m.nShell, m.shellAttr1.get(), tags.shell_group_number.get(),
                              m.shellAttr2.get(), s[0].get(), s[1].get(), s[2].get(), s[3].get(),
                              s[4].get(), s[5].get(), s[6].get(), s[10].get(), s[11].get(),
                              s[9].get(), f);
    });
  }
  if (m.nRubb > 0) {
    const int32_t j = n_plain;  // the first rubber solid
    group.card([&](int32_t& f) {
      write_card_propt_rubb(m.nRubb, m.solidAttr1.get() + j, tags.group_number.get() + j,
                            x[2].get() + j, x[3].get() + j, x[0].get() + j, x[5].get() + j,
                            x[10].get() + j, x[11].get() + j, f);
    });
  }
  if (m.nTruss > 0) {
    group.card([&](int32_t& f) { write_card_propt_truss(m.nTruss, m.trussTableNo.get(), f); });
    for (int32_t t = 0; t < m.nTrussTables && !group.write_failed(); ++t) {
      // The header's table number travels in a 32-bit real slot holding the
      // integer's bits; its integer field prints those bits.
      const float table_number = std::bit_cast<float>(int32_t{t + 1});
      group.card([&](int32_t& f) {
        write_card_trstb(table_number, m.trussTableLen[t], m.trussTables[t].get(), f);
      });
    }
  }
}

struct BoundaryFaces {
  int32_t count = 0;
  std::unique_ptr<int32_t[]> elements;
  std::unique_ptr<int32_t[]> nodes;
  std::unique_ptr<int32_t[]> selection;  // positions, refilled per pressure group
  BoundaryFaceIndex index;               // made when the model has a pressure group

  void release() {
    release_buffer(&elements);
    release_buffer(&nodes);
    release_buffer(&selection);
    index = BoundaryFaceIndex();
  }
};

bool has_pressure_group(const BinpModel& m) {
  for (int32_t g = 0; g < m.nLoadGroups; ++g)
    if (m.loadGroups[g].kind == 2) return true;
  return false;
}

// The boundary faces of all solids, rubber solids included, searched for on
// a worker thread from start() on. The search reads only nNodes, nSolid and
// solidConn, which nothing writes while it runs, and its own outputs; the
// deck writer waits for it before it reads those or frees solidConn.
//
// Beside the writer the search has less memory than after stage 3, when the
// arrays of stages 1 to 3 are freed. So a search that found no memory on its
// thread (with no selection that is its only failure), or that got no thread,
// is made on the caller's thread in finish(), after the thread has ended and
// given back all it held: the run then fails for memory only where a run on
// one thread fails too.
class BoundarySearch {
 public:
  BoundarySearch() = default;
  BoundarySearch(const BoundarySearch&) = delete;
  BoundarySearch& operator=(const BoundarySearch&) = delete;
  ~BoundarySearch() { wait(); }

  // With one worker (one core, or asked for) finish() searches in place.
  void start(const BinpModel& m, int32_t workers) {
    node_count_ = m.nNodes;
    element_count_ = m.nSolid;
    conn_ = m.solidConn.get();
    if (workers > 1) worker_.start(job_);
  }

  void wait() { worker_.join(); }

  // The search's result (1, or -1 with no faces), the faces handed over.
  int32_t finish(BoundaryFaces& faces) {
    wait();
    if (result_ != 1) search();
    faces.count = count_;
    faces.elements = std::move(elements_);
    faces.nodes = std::move(nodes_);
    return result_;
  }

 private:
  void search() {
    result_ =
        extract_surface(node_count_, element_count_, conn_, nullptr, &count_, &elements_, &nodes_);
  }

  struct Job {
    BoundarySearch* search;
    void operator()() const { search->search(); }
  };

  int32_t node_count_ = 0, element_count_ = 0;
  const int32_t* conn_ = nullptr;
  int32_t result_ = -1;  // -1 until a search has found the faces
  int32_t count_ = 0;
  std::unique_ptr<int32_t[]> elements_, nodes_;
  Job job_{this};
  WorkerThread worker_;  // last: it ends before what the search writes goes
};

void write_load_cards(CardGroup& group, const BinpModel& m, BoundaryFaces& faces) {
  write_interval_and_load_cards(group, m, [&](const LoadGroup& load, auto header) {
    switch (load.kind) {
      case 0:
        header(load.nItems);
        write_force_cards(group, load);
        break;
      case 1:
        header(load.nItems);
        write_disp_cards(group, load);
        break;
      case 2: {
        const int32_t selected =
            faces.index.select(load.nItems, load.itemNodes, faces.selection.get());
        header(selected);
        const float pressure = load.itemValues[0][0];
        for (int32_t k = 0; k < selected && !group.write_failed(); ++k) {
          const int32_t* face = &faces.nodes[3 * faces.selection[k]];
          group.card([&](int32_t& f) { write_card_press(face[0], face[1], face[2], pressure, f); });
        }
        break;
      }
      case 3:
        header(load.nItems);
        for (int32_t i = 0; i < load.nItems && !group.write_failed(); ++i)
          group.card([&](int32_t& f) {
            write_card_dirfc(load.itemNodes[i], load.dirA, load.dirB, load.itemValues[0][i], f);
          });
        break;
      default:
        // No card for this kind: the deck goes on, and the group counts as a failure.
        group.count_failure();
        break;
    }
  });
}

void write_link_and_velocity_cards(CardGroup& group, const BinpModel& m) {
  write_link_cards(group, m);
  for (int32_t g = 0; g < m.nElementGroups && !group.write_failed(); ++g) {
    const int32_t group_number = g + 1;
    group.card([&](int32_t& f) { write_card_vel(group_number, m.elementGroups[g].velocity, f); });
  }
}

int32_t write_v2_deck(const std::string& model_name, const std::string& deck_name,
                      const std::string& log_name, const ConversionOptions& options) {
  BinpModel model;
  ElementTags tags;
  const auto release = [&](V2Step step) { release_after(kV2Releases, step, model, tags); };
  std::optional<FileIdentity> model_file;
  if (!read_model_for_deck(model, model_file, model_name, log_name, acceptable_for_v2)) return -1;
  if (!open_deck_for(model, model_file, deck_name, log_name, options)) return -1;

  if (!create_tags(tags, model))
    return abandon_deck(model, log_name, kMemoryFailure);
  set_tags(tags, model);
  release(V2Step::elements_tagged);
  log_message(log_name, "\n--- SET SOLID FLAG COMPLETE ---\n");

  BoundarySearch search;
  search.start(model, worker_count(options));
  CardGroup check1;
  write_mesh_cards(check1, model, tags);
  release(V2Step::mesh_cards);
  log_message(log_name, "WRITE 1 COMPLETE\n");
  if (model.controlBlock.cntr2Int5 == 1) model.controlBlock.cntr2Int5 = 3;
  write_control_cards(check1, model.controlBlock);
  log_message(log_name, "WRITE 2 COMPLETE\n");
  write_property_cards(check1, model, tags);
  release(V2Step::property_cards);
  if (check1.failed_at_check_point()) {
    search.wait();
    return abandon_deck(model, log_name, kWriteError);
  }
  log_message(log_name, "WRITE 3 COMPLETE\n");

  BoundaryFaces faces;
  const int32_t found = search.finish(faces);
  release(V2Step::faces_found);
  if (found != 1) return abandon_deck(model, log_name, "\n### ERROR!! Extract Surface Error !\n");
  faces.selection.reset(new (std::nothrow) int32_t[faces.count]);
  if (!faces.selection || (has_pressure_group(model) &&
                           !faces.index.build(model.nNodes, faces.count, faces.nodes.get()))) {
    faces.release();
    return abandon_deck(model, log_name, "\n### ERROR!! Memory Allocation Failure !\n");
  }

  CardGroup check2;
  write_load_cards(check2, model, faces);
  faces.release();
  release(V2Step::load_cards);
  log_message(log_name, "WRITE 4 COMPLETE\n");
  write_link_and_velocity_cards(check2, model);
  release(V2Step::link_and_velocity_cards);
  if (check2.failed_at_check_point()) return abandon_deck(model, log_name, kWriteError);

  const bool ended = write_contact_and_end(model, [](const BinpModel& m, int32_t p, int32_t& f) {
    write_card_cbody2(m.bodyPairs[2 * p], m.bodyPairs[2 * p + 1], m.bodyPairValue1[p],
                      m.bodyPairValue2[p], f);
  });
  release(V2Step::contact_and_end);
  if (!ended) return abandon_deck(model, log_name, kWriteError);
  log_message(log_name, "WRITE 5 COMPLETE\n");
  return complete_deck(model, log_name);
}

}  // namespace

int32_t write_solv2(const std::string& model_name, const std::string& deck_name,
                    const std::string& log_name, const ConversionOptions& options) {
  return write_or_fail_for_memory(
      log_name, [&] { return write_v2_deck(model_name, deck_name, log_name, options); });
}
