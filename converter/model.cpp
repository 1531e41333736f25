#include "model.h"

#include <new>

namespace {

// The three group allocators share this: count 0 allocates nothing; the new
// records come cleared by their member initialisers (kind, dirA, dirB 0, every
// array null). A failure (a negative count included) leaves the array null,
// also when an earlier call had allocated one, and keeps the count.
template <class Group>
int32_t alloc_groups(std::unique_ptr<Group[]>& groups, int32_t& group_count, int32_t count) {
  if (count < 0) {
    groups.reset();
    return -1;
  }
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
  for_each_array(*model, [](auto& slot, const char*) { release_buffer(&slot); });
  model->nTrussTables = 0;
}

void release_element_members(BinpModel* model) {
  if (!model->elementGroups) return;
  for (int32_t g = 0; g < model->nElementGroups; ++g) {
    release_buffer(&model->elementGroups[g].solidMembers);
    release_buffer(&model->elementGroups[g].shellMembers);
  }
}
