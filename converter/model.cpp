#include "model.h"

#include <new>

namespace {

// The three group allocators share this: count 0 allocates nothing; the new
// records come cleared by their member initialisers (kind, dirA, dirB 0, every
// array null).
template <class Group>
int32_t alloc_groups(std::unique_ptr<Group[]>& groups, int32_t& group_count, int32_t count) {
  if (count < 0) return -1;
  if (count == 0) {
    group_count = 0;
    return 1;
  }
  groups.reset(new (std::nothrow) Group[static_cast<size_t>(count)]);
  if (!groups) return -1;
  group_count = count;
  return 1;
}

}  // namespace

void init_model(BinpModel* model) {
  release_model(model);  // nulls every array (a fresh record holds none)
  model->nTruss = 0;
  model->nTrussTables = 0;
  model->nLoadGroups = 0;
  model->nLinkGroups = 0;
  model->nElementGroups = 0;
  model->nBodies = 0;
}

int32_t alloc_load_groups(BinpModel* model, int32_t count) {
  return alloc_groups(model->loadGroups, model->nLoadGroups, count);
}

int32_t alloc_link_groups(BinpModel* model, int32_t count) {
  return alloc_groups(model->linkGroups, model->nLinkGroups, count);
}

int32_t alloc_element_groups(BinpModel* model, int32_t count) {
  return alloc_groups(model->elementGroups, model->nElementGroups, count);
}

// A group, table or body slot array frees what its entries hold with it, so
// no count is needed to find the inner blocks.
void release_model(BinpModel* model) {
  BinpModel& m = *model;
  release_buffer(&m.nodeXyz);
  release_buffer(&m.solidAttr1);
  release_buffer(&m.solidAttr2);
  release_buffer(&m.solidConn);
  release_buffer(&m.shellAttr1);
  release_buffer(&m.shellAttr2);
  release_buffer(&m.shellConn);
  release_buffer(&m.shellThickness);
  release_buffer(&m.gapV1Nodes);
  release_buffer(&m.gapV1Value);
  release_buffer(&m.gapV1Vector);
  release_buffer(&m.gapV2Data);
  release_buffer(&m.gapV2Value1);
  release_buffer(&m.gapV2Value2);
  release_buffer(&m.trussTableNo);
  release_buffer(&m.trussNodes);

  for (auto& extra : m.solidExtra) release_buffer(&extra);
  for (auto& extra : m.shellExtra) release_buffer(&extra);
  release_buffer(&m.gapV1Vector2);
  release_buffer(&m.gapV1Value2);

  release_buffer(&m.trussTableLen);
  release_buffer(&m.trussTables);
  m.nTrussTables = 0;

  release_buffer(&m.loadGroups);
  release_buffer(&m.linkGroups);
  release_buffer(&m.elementGroups);

  release_buffer(&m.contactPairs);
  release_buffer(&m.bodyId);
  release_buffer(&m.bodyTriCount);
  release_buffer(&m.bodyTriNodes);
  release_buffer(&m.bodyPairs);
  release_buffer(&m.bodyPairValue1);
  release_buffer(&m.bodyPairValue2);
}
