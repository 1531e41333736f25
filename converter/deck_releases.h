#pragma once
// Which arrays each deck writer frees after which step of its card order.
//
// An array goes as soon as no later step reads it, so that what the later
// steps allocate (the V2 boundary search, the deck channel's buffers) does not
// come on top of the whole model. Each generation writes this down once, as a
// table of its steps in card order, each with the arrays (of the record, and
// the writer's own flag arrays) that no later step reads; every array of the
// record stands in each table once. The writer calls release_after(table,
// step, ...) as it passes each step; release_model frees whatever a failure
// leaves.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "model.h"

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

// One 32-bit flag or tag per element.
using FlagArray = std::unique_ptr<int32_t[], FreeDeleter>;

// `count` zeros, or null when the memory cannot be had. At least one entry,
// so that a model without elements is no failure. From calloc: the pages
// that are only read stay unbacked, so flags that stay 0 (all of V1's rubber
// flags, most of V2's) cost next to no memory.
inline FlagArray zeroed_flags(int32_t count) {
  const std::size_t entries = count > 0 ? static_cast<std::size_t>(count) : 1;
  return FlagArray(static_cast<int32_t*>(std::calloc(entries, sizeof(int32_t))));
}

// The per-element arrays a deck writer makes beside the model once the deck
// is open.
struct ElementTags {
  FlagArray rubberFlag;          // per solid: 1 writes a RUBB card (all 0 in V1)
  FlagArray group_number;        // V2, per solid: the last element group that lists it
  FlagArray shell_group_number;  // V2, per shell, only when there are shells
};

// The member lists of every element group, which the V2 deck no longer needs
// once its elements are tagged; the groups themselves stay for VEL.
struct ElementMembers {
  BinpModel& model;
};

inline void release_array(ElementMembers members) { release_element_members(&members.model); }

template <class T, class Deleter>
void release_array(std::unique_ptr<T[], Deleter>& slot) {
  slot.reset();
}

// The V1 card order's steps that end an array's use.
enum class V1Step { read, mesh_cards, property_cards, load_cards, link_cards, contact_and_end };

inline constexpr auto kV1Releases = [](BinpModel& m, ElementTags& t, auto&& after) {
  auto& sx = m.solidExtra;
  auto& hx = m.shellExtra;
  // What the V1 deck never prints: the property arrays 10 and 11 and the V2
  // gaps, trusses, element groups and body pair values.
  after(V1Step::read, sx[10], sx[11], hx[10], hx[11], m.gapV2Data, m.gapV2Value1, m.gapV2Value2,
        m.trussTableNo, m.trussNodes, m.trussTableLen, m.trussTables, m.elementGroups,
        m.bodyPairValue1, m.bodyPairValue2);
  after(V1Step::mesh_cards, m.nodeXyz, m.solidConn, m.shellConn, m.shellThickness, m.gapV1Nodes,
        m.gapV1Value, m.gapV1Vector, t.rubberFlag);
  after(V1Step::property_cards, m.solidAttr1, m.solidAttr2, m.shellAttr1, m.shellAttr2, sx[0],
        sx[1], sx[2], sx[3], sx[4], sx[5], sx[6], sx[7], sx[8], sx[9], hx[0], hx[1], hx[2], hx[3],
        hx[4], hx[5], hx[6], hx[7], hx[8], hx[9], m.gapV1Vector2, m.gapV1Value2);
  after(V1Step::load_cards, m.loadGroups);
  after(V1Step::link_cards, m.linkGroups);
  after(V1Step::contact_and_end, m.contactPairs, m.bodyId, m.bodyTriCount, m.bodyTriNodes,
        m.bodyPairs);
};

// The V2 card order's steps that end an array's use. The boundary search
// reads solidConn from stage 1 until its faces are handed over.
enum class V2Step {
  elements_tagged,
  mesh_cards,      // stage 1
  property_cards,  // stage 3
  faces_found,
  load_cards,               // stage 4
  link_and_velocity_cards,  // stage 5
  contact_and_end,
};

inline constexpr auto kV2Releases = [](BinpModel& m, ElementTags& t, auto&& after) {
  auto& sx = m.solidExtra;
  auto& hx = m.shellExtra;
  // What the V2 deck never prints: the V1 gap arrays, the stored gap values,
  // the property arrays 7 and 8; and the element groups' members once the
  // elements are tagged.
  after(V2Step::elements_tagged, m.gapV1Nodes, m.gapV1Value, m.gapV1Vector, m.gapV1Vector2,
        m.gapV1Value2, m.gapV2Value1, m.gapV2Value2, sx[7], sx[8], hx[7], hx[8], ElementMembers{m});
  after(V2Step::mesh_cards, m.nodeXyz, m.shellConn, m.shellThickness, m.gapV2Data, m.trussNodes,
        t.rubberFlag);
  after(V2Step::property_cards, m.solidAttr1, m.solidAttr2, m.shellAttr1, m.shellAttr2, sx[0],
        sx[1], sx[2], sx[3], sx[4], sx[5], sx[6], sx[9], sx[10], sx[11], hx[0], hx[1], hx[2], hx[3],
        hx[4], hx[5], hx[6], hx[9], hx[10], hx[11], m.trussTableNo, m.trussTableLen, m.trussTables,
        t.group_number, t.shell_group_number);
  after(V2Step::faces_found, m.solidConn);
  after(V2Step::load_cards, m.loadGroups);
  after(V2Step::link_and_velocity_cards, m.linkGroups, m.elementGroups);
  after(V2Step::contact_and_end, m.contactPairs, m.bodyId, m.bodyTriCount, m.bodyTriNodes,
        m.bodyPairs, m.bodyPairValue1, m.bodyPairValue2);
};

// Frees what `table` lists at `step`.
template <class Table, class Step>
void release_after(const Table& table, Step step, BinpModel& model, ElementTags& tags) {
  table(model, tags, [step](Step at, auto&&... arrays) {
    if (at == step) (release_array(arrays), ...);
  });
}
