// Which boundary faces a node list covers: the test of one face, and the node
// index that finds the covered faces of a whole list at once.

#include "surface.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// A lack of memory is a null block, never an exception.
template <typename T>
std::unique_ptr<T[]> allocate(std::size_t count, bool zeroed = false) {
  return std::unique_ptr<T[]>(zeroed ? new (std::nothrow) T[count]() : new (std::nothrow) T[count]);
}

}  // namespace

int32_t face_in_node_list(int32_t list_count, const int32_t* node_list, const int32_t* face) {
  if (list_count <= 0 || node_list == nullptr || face == nullptr) return 0;
  int32_t matches = 0;
  for (int32_t i = 0; i < list_count; ++i) {
    const int32_t node = node_list[i];
    if (node == face[0] || node == face[1] || node == face[2]) {
      if (++matches == 3) return 1;
    }
  }
  return 0;
}

uint32_t BoundaryFaceIndex::id_of(int32_t node) const {
  if (node >= 0 && node < node_count_) return static_cast<uint32_t>(node);
  const int32_t* first = stray_.get();
  const int32_t* end = first + stray_count_;
  const int32_t* at = std::lower_bound(first, end, node);
  if (at == end || *at != node) return kNoNode;
  return static_cast<uint32_t>(static_cast<std::size_t>(node_count_) +
                               static_cast<std::size_t>(at - first));
}

uint32_t BoundaryFaceIndex::matches(int32_t face) const {
  const uint32_t* role = &roles_[3 * static_cast<std::size_t>(face)];
  return count_of(role[0]) + count_of(role[1]) + count_of(role[2]);
}

bool BoundaryFaceIndex::build(int32_t node_count, int32_t face_count, const int32_t* face_nodes) {
  *this = BoundaryFaceIndex();
  if (face_count <= 0 || face_nodes == nullptr) return true;  // nothing to select from
  node_count_ = std::max(node_count, 0);
  const std::size_t corners = 3 * static_cast<std::size_t>(face_count);

  // Node numbers outside the node range (a model may hold them) get ids after
  // the range, in sorted order.
  std::size_t stray = 0;
  for (std::size_t k = 0; k < corners; ++k)
    if (face_nodes[k] < 0 || face_nodes[k] >= node_count_) ++stray;
  if (stray > 0) {
    stray_ = allocate<int32_t>(stray);
    if (!stray_) return false;
    int32_t* out = stray_.get();
    for (std::size_t k = 0; k < corners; ++k)
      if (face_nodes[k] < 0 || face_nodes[k] >= node_count_) *out++ = face_nodes[k];
    std::sort(stray_.get(), out);
    stray_count_ = static_cast<std::size_t>(std::unique(stray_.get(), out) - stray_.get());
  }
  ids_ = static_cast<std::size_t>(node_count_) + stray_count_;
  if (ids_ >= kNoNode) return false;
  const uint32_t none = static_cast<uint32_t>(ids_);

  // Each face's distinct node ids, and the number of faces each id is in.
  entries_ = allocate<uint32_t>(ids_ + 1, true);
  roles_ = allocate<uint32_t>(corners);
  if (!entries_ || !roles_) return false;
  uint32_t* degree = entries_.get();  // the per-group counts later
  for (int32_t f = 0; f < face_count; ++f) {
    uint32_t* role = &roles_[3 * static_cast<std::size_t>(f)];
    const int32_t* nodes = &face_nodes[3 * static_cast<std::size_t>(f)];
    int distinct = 0;
    for (int k = 0; k < 3; ++k) {
      const uint32_t id = id_of(nodes[k]);
      if (std::find(role, role + distinct, id) == role + distinct) {
        role[distinct++] = id;
        ++degree[id];
      }
    }
    for (int k = distinct; k < 3; ++k) role[k] = none;
  }
  // Fewest faces first, then the smaller id; "none" stays last.
  for (int32_t f = 0; f < face_count; ++f) {
    uint32_t* role = &roles_[3 * static_cast<std::size_t>(f)];
    const auto before = [&](uint32_t a, uint32_t b) {
      if (b == none) return a != none;
      if (a == none) return false;
      return degree[a] != degree[b] ? degree[a] < degree[b] : a < b;
    };
    if (before(role[1], role[0])) std::swap(role[0], role[1]);
    if (before(role[2], role[1])) std::swap(role[1], role[2]);
    if (before(role[1], role[0])) std::swap(role[0], role[1]);
  }

  // One counting sort per role: the faces of each id, in face order.
  for (int r = 0; r < 3; ++r) {
    start_[r] = allocate<uint32_t>(ids_ + 1, true);
    if (!start_[r]) return false;
    uint32_t* start = start_[r].get();
    for (int32_t f = 0; f < face_count; ++f) {
      const uint32_t id = roles_[3 * static_cast<std::size_t>(f) + r];
      if (id != none) ++start[id + 1];
    }
    for (std::size_t id = 0; id < ids_; ++id) start[id + 1] += start[id];
    faces_[r] = allocate<int32_t>(start[ids_]);
    if (!faces_[r]) return false;
    uint32_t* next = entries_.get();  // degrees are no longer needed
    std::copy(start, start + ids_, next);
    for (int32_t f = 0; f < face_count; ++f) {
      const uint32_t id = roles_[3 * static_cast<std::size_t>(f) + r];
      if (id != none) faces_[r][next[id]++] = f;
    }
  }
  std::fill(entries_.get(), entries_.get() + ids_ + 1, 0u);
  face_count_ = face_count;
  return true;
}

int32_t BoundaryFaceIndex::select(int32_t list_count, const int32_t* node_list,
                                  int32_t* selection) {
  if (list_count <= 0 || face_count_ == 0) return 0;
  bool repeated = false;
  for (int32_t i = 0; i < list_count; ++i) {
    const uint32_t id = id_of(node_list[i]);
    if (id != kNoNode && ++entries_[id] == 2) repeated = true;
  }

  int32_t selected = 0;
  const auto faces_of = [&](int role, uint32_t id) {
    const uint32_t* start = start_[role].get();
    return std::pair(faces_[role].get() + start[id], faces_[role].get() + start[id + 1]);
  };
  for (int32_t i = 0; i < list_count; ++i) {
    const uint32_t id = id_of(node_list[i]);
    if (id == kNoNode || (entries_[id] & kDone) != 0) continue;
    entries_[id] |= kDone;
    const uint32_t count = count_of(id);
    // First node listed.
    for (auto [f, end] = faces_of(0, id); f != end; ++f)
      if (matches(*f) >= 3) selection[selected++] = *f;
    // First node not listed: the other two reach 3 only with a repeated entry.
    if (repeated)
      for (auto [f, end] = faces_of(1, id); f != end; ++f)
        if (count_of(roles_[3 * static_cast<std::size_t>(*f)]) == 0 && matches(*f) >= 3)
          selection[selected++] = *f;
    // Only the third node listed: it must stand there 3 times, and then covers.
    if (count >= 3)
      for (auto [f, end] = faces_of(2, id); f != end; ++f) {
        const uint32_t* role = &roles_[3 * static_cast<std::size_t>(*f)];
        if (count_of(role[0]) == 0 && count_of(role[1]) == 0) selection[selected++] = *f;
      }
  }
  for (int32_t i = 0; i < list_count; ++i) {
    const uint32_t id = id_of(node_list[i]);
    if (id != kNoNode) entries_[id] = 0;
  }
  std::sort(selection, selection + selected);
  return selected;
}
