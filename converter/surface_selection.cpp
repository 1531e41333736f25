// Which boundary faces a node list covers: the test of one face, and the pair
// index that finds the covered faces of a whole list at once.

#include "surface.h"

#include <algorithm>
#include <bit>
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

uint32_t BoundaryFaceIndex::stray_id_of(int32_t node) const {
  const int32_t* first = stray_.get();
  const int32_t* end = first + stray_count_;
  const int32_t* at = std::lower_bound(first, end, node);
  if (at == end || *at != node) return kNoNode;
  return static_cast<uint32_t>(static_cast<std::size_t>(node_count_) +
                               static_cast<std::size_t>(at - first));
}

int BoundaryFaceIndex::ids_of_face(int32_t face, uint32_t ids[3]) const {
  const int32_t* nodes = &face_nodes_[3 * static_cast<std::size_t>(face)];
  int distinct = 0;
  for (int k = 0; k < 3; ++k) {
    const uint32_t id = id_of(nodes[k]);
    if (std::find(ids, ids + distinct, id) == ids + distinct) ids[distinct++] = id;
  }
  return distinct;
}

bool BoundaryFaceIndex::build(int32_t node_count, int32_t face_count, const int32_t* face_nodes) {
  *this = BoundaryFaceIndex();
  if (face_count <= 0 || face_nodes == nullptr) return true;  // nothing to select from
  node_count_ = std::max(node_count, 0);
  face_nodes_ = face_nodes;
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
  // Entries of every list below fit 32 bits: at most 3 per face.
  if (ids_ >= kNoNode || corners >= kNoNode) return false;

  counts_ = allocate<uint32_t>(ids_, true);
  pair_start_ = allocate<uint32_t>(ids_ + 1, true);
  upper_start_ = allocate<uint32_t>(ids_ + 1);
  taken_ = allocate<uint64_t>((static_cast<std::size_t>(face_count) + 63) / 64, true);
  if (!counts_ || !pair_start_ || !upper_start_ || !taken_) return false;

  // The number of faces each id is in ranks it: fewer first, then the smaller
  // id. Each face's distinct ids in rank order, kNoNode after them, are kept
  // while the index is built.
  uint32_t* faces_of_id = counts_.get();  // later fill positions, then the per-group counts
  auto ranked = allocate<uint32_t>(corners);
  if (!ranked) return false;
  for (int32_t f = 0; f < face_count; ++f) {
    uint32_t* r = &ranked[3 * static_cast<std::size_t>(f)];
    const int n = ids_of_face(f, r);
    for (int k = 0; k < n; ++k) ++faces_of_id[r[k]];
    for (int k = n; k < 3; ++k) r[k] = kNoNode;
  }
  const auto below = [&](uint32_t a, uint32_t b) {
    if (b == kNoNode) return a != kNoNode;
    if (a == kNoNode) return false;
    return faces_of_id[a] != faces_of_id[b] ? faces_of_id[a] < faces_of_id[b] : a < b;
  };
  for (std::size_t k = 0; k < corners; k += 3) {
    uint32_t* r = &ranked[k];
    if (below(r[1], r[0])) std::swap(r[0], r[1]);
    if (below(r[2], r[1])) std::swap(r[1], r[2]);
    if (below(r[1], r[0])) std::swap(r[0], r[1]);
  }

  // The entries of a face, under the lower id of each of its pairs, with the
  // pair's other id: r0 < r1 < r2 gives (r0, r1) marked, (r0, r2) and (r1, r2);
  // a face of two ids one pair, of one id a pair of that id with itself.
  uint32_t* slots = pair_start_.get();  // entries per lower id, then their start
  for (std::size_t k = 0; k < corners; k += 3) {
    ++slots[ranked[k] + 1];
    if (ranked[k + 2] != kNoNode) {
      ++slots[ranked[k] + 1];
      ++slots[ranked[k + 1] + 1];
    }
  }
  uint32_t widest = 0;
  for (std::size_t id = 0; id < ids_; ++id) {
    widest = std::max(widest, slots[id + 1]);
    slots[id + 1] += slots[id];
  }
  const uint32_t entries = slots[ids_];
  pair_faces_ = allocate<uint32_t>(entries);
  auto others = allocate<uint32_t>(entries);
  if (!pair_faces_ || !others) return false;
  uint32_t* next = upper_start_.get();  // fill positions; the upper pairs' starts later
  std::copy(slots, slots + ids_, next);
  const auto put = [&](uint32_t lower, uint32_t other, uint32_t entry) {
    others[next[lower]] = other;
    pair_faces_[next[lower]++] = entry;
  };
  for (int32_t f = 0; f < face_count; ++f) {
    const uint32_t* r = &ranked[3 * static_cast<std::size_t>(f)];
    const uint32_t face = static_cast<uint32_t>(f);
    if (r[2] != kNoNode) {
      put(r[0], r[1], face | kMarked);
      put(r[0], r[2], face);
      put(r[1], r[2], face);
    } else {
      put(r[0], r[1] != kNoNode ? r[1] : r[0], face);
    }
  }
  ranked.reset();

  // Each lower id's entries by pair: by the other id, marked first, then in
  // face order; counting the pairs.
  std::size_t pairs = 0;
  {
    auto keys = allocate<uint64_t>(widest);
    if (!keys && widest > 0) return false;
    for (std::size_t id = 0; id < ids_; ++id) {
      const uint32_t first = slots[id], n = slots[id + 1] - first;
      uint64_t* key = keys.get();
      for (uint32_t k = 0; k < n; ++k)
        key[k] = uint64_t{others[first + k]} << 32 | (pair_faces_[first + k] ^ kMarked);
      if (n <= 16) {
        for (uint32_t k = 1; k < n; ++k)
          for (uint32_t j = k; j > 0 && key[j] < key[j - 1]; --j) std::swap(key[j], key[j - 1]);
      } else {
        std::sort(key, key + n);
      }
      for (uint32_t k = 0; k < n; ++k) {
        others[first + k] = static_cast<uint32_t>(key[k] >> 32);
        pair_faces_[first + k] = static_cast<uint32_t>(key[k]) ^ kMarked;
        if (k == 0 || key[k] >> 32 != key[k - 1] >> 32) ++pairs;
      }
    }
  }
  upper_ = allocate<uint32_t>(pairs);
  face_start_ = allocate<uint32_t>(pairs + 1);
  if (!upper_ || !face_start_) return false;
  uint32_t pair = 0;
  for (std::size_t id = 0, first = 0; id < ids_; ++id) {
    const uint32_t end = slots[id + 1];
    slots[id] = pair;  // from entries to pairs, in place
    for (uint32_t e = static_cast<uint32_t>(first); e < end; ++e)
      if (e == first || others[e] != others[e - 1]) {
        upper_[pair] = others[e];
        face_start_[pair++] = e;
      }
    first = end;
  }
  slots[ids_] = pair;
  face_start_[pair] = entries;
  others.reset();

  // The pairs of each id filed under the other one, for a node listed 3 times.
  std::fill(next, next + ids_ + 1, 0u);
  std::size_t upper_pairs = 0;
  for (std::size_t id = 0; id < ids_; ++id)
    for (uint32_t p = pair_start_[id]; p < pair_start_[id + 1]; ++p)
      if (upper_[p] != id) {
        ++next[upper_[p] + 1];
        ++upper_pairs;
      }
  for (std::size_t id = 0; id < ids_; ++id) next[id + 1] += next[id];
  upper_pairs_ = allocate<uint32_t>(upper_pairs);
  if (!upper_pairs_ && upper_pairs > 0) return false;
  uint32_t* fill = counts_.get();  // the ranks are no longer needed
  std::copy(next, next + ids_, fill);
  for (std::size_t id = 0; id < ids_; ++id)
    for (uint32_t p = pair_start_[id]; p < pair_start_[id + 1]; ++p)
      if (upper_[p] != id) upper_pairs_[fill[upper_[p]]++] = p;

  std::fill(counts_.get(), counts_.get() + ids_, 0u);
  face_count_ = face_count;
  return true;
}

void BoundaryFaceIndex::take(int32_t face, int32_t* selection, int32_t& selected) {
  uint64_t& word = taken_[static_cast<std::size_t>(face) / 64];
  const uint64_t bit = uint64_t{1} << (face % 64);
  if ((word & bit) != 0) return;
  word |= bit;
  selection[selected++] = face;
}

void BoundaryFaceIndex::take_all(uint32_t pair, int32_t* selection, int32_t& selected) {
  const uint32_t end = face_start_[pair + 1];
  work_ += end - face_start_[pair];
  for (uint32_t e = face_start_[pair]; e < end; ++e)
    take(static_cast<int32_t>(pair_faces_[e] & ~kMarked), selection, selected);
}

void BoundaryFaceIndex::take_marked(uint32_t pair, uint32_t x, uint32_t y, int32_t* selection,
                                    int32_t& selected) {
  const uint32_t* entry = pair_faces_.get() + face_start_[pair];
  const uint32_t* const end = pair_faces_.get() + face_start_[pair + 1];
  const uint32_t* const counts = counts_.get();
  const uint32_t* const first = entry;
  const int32_t* const face_nodes = face_nodes_;
  const bool plain = stray_count_ == 0;  // every id is its node number
  for (; entry != end && (*entry & kMarked) != 0; ++entry) {
    const int32_t face = static_cast<int32_t>(*entry & ~kMarked);
    // Its three ids are distinct: x, y and the third.
    const int32_t* nodes = &face_nodes[3 * static_cast<std::size_t>(face)];
    uint32_t third;
    if (plain) {
      third = static_cast<uint32_t>(nodes[0]) + static_cast<uint32_t>(nodes[1]) +
              static_cast<uint32_t>(nodes[2]) - x - y;
    } else {
      third = id_of(nodes[0]);
      if (third == x || third == y) third = id_of(nodes[1]);
      if (third == x || third == y) third = id_of(nodes[2]);
    }
    if ((counts[third] & kCountMask) != 0) take(face, selection, selected);
  }
  work_ += static_cast<std::size_t>(entry - first);
}

int32_t BoundaryFaceIndex::select(int32_t list_count, const int32_t* node_list,
                                  int32_t* selection) {
  work_ = 0;
  if (list_count <= 0 || node_list == nullptr || face_count_ == 0) return 0;
  for (int32_t i = 0; i < list_count; ++i) {
    const uint32_t id = id_of(node_list[i]);
    if (id != kNoNode) ++counts_[id];
  }

  int32_t selected = 0;
  for (int32_t i = 0; i < list_count; ++i) {
    const uint32_t x = id_of(node_list[i]);
    if (x == kNoNode || (counts_[x] & kDone) != 0) continue;
    counts_[x] |= kDone;
    const uint32_t cx = count_of(x);
    const uint32_t first = pair_start_[x], end = pair_start_[x + 1];
    work_ += end - first;
    if (cx >= 3) {  // (a)
      for (uint32_t p = first; p < end; ++p) take_all(p, selection, selected);
      work_ += upper_start_[x + 1] - upper_start_[x];
      for (uint32_t k = upper_start_[x]; k < upper_start_[x + 1]; ++k)
        take_all(upper_pairs_[k], selection, selected);
      continue;
    }
    for (uint32_t p = first; p < end; ++p) {
      const uint32_t y = upper_[p];
      const uint32_t cy = y == x ? 0 : count_of(y);
      if (cy == 0 || cy >= 3) continue;  // not listed, or y takes all its faces
      if (cx + cy >= 3)
        take_all(p, selection, selected);  // (b)
      else
        take_marked(p, x, y, selection, selected);  // (c)
    }
  }
  for (int32_t i = 0; i < list_count; ++i) {
    const uint32_t id = id_of(node_list[i]);
    if (id != kNoNode) counts_[id] = 0;
  }
  // Into face order: a sort when few are selected, else the bits in order.
  const std::size_t words = (static_cast<std::size_t>(face_count_) + 63) / 64;
  if (static_cast<std::size_t>(selected) < words / 8) {
    std::sort(selection, selection + selected);
    for (int32_t k = 0; k < selected; ++k) taken_[static_cast<std::size_t>(selection[k]) / 64] = 0;
  } else {
    int32_t k = 0;
    for (std::size_t w = 0; w < words; ++w)
      for (uint64_t bits = std::exchange(taken_[w], 0); bits != 0; bits &= bits - 1)
        selection[k++] =
            static_cast<int32_t>(64 * w + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  return selected;
}
