#include "binp_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

// The model file, little-endian and packed:
//   header (40 bytes): magic[8] "EXE100..", solver_type, nNodes, nSolid,
//     nRubb, nShell, nGapV1, nGapV2, nTruss
//   element arrays (shell, gap and truss arrays only when their count > 0)
//   control block (208 bytes)
//   extra property arrays of solids and shells, second V1 gap arrays
//   nTrussTables, the truss tables (only when nTruss > 0)
//   spareReal, nKukan, kukanValue[nKukan], kukanInt[nKukan]
//   load groups, link groups, element groups (each a count, then records)
//   hasBodies, and when it is not 0 the contact section
// Every array is read with one read into its block. Before a block
// is allocated, the bytes its count announces must still be in the file, so a
// small file can never make the reader allocate much.

namespace {

// The open model file, read through a buffer of its own: small items (counts,
// control values, per-record words) are served from the buffer, large arrays
// go straight from the file into their block.
class ModelSource {
 public:
  explicit ModelSource(int fd) : fd_(fd) {
    // Only regular files reach here (open_model_file), and they tell their
    // length; should fstat fail, short reads still end the file.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
      left_ = static_cast<uint64_t>(st.st_size);
  }
  ~ModelSource() { ::close(fd_); }
  ModelSource(const ModelSource&) = delete;
  ModelSource& operator=(const ModelSource&) = delete;

  bool holds_bytes(uint64_t bytes) const { return bytes <= left_; }

  // True when `count` is not negative and `count` records of `bytes_each`
  // bytes, plus `bytes_more`, are still in the file. Counts are int32, so the
  // sum cannot wrap.
  bool holds(int64_t count, uint64_t bytes_each, uint64_t bytes_more = 0) const {
    return count >= 0 && holds_bytes(bytes_each * static_cast<uint64_t>(count) + bytes_more);
  }

  // Reads each value whole, in order; false at the first short read.
  template <class... T>
  bool read(T&... values) {
    return (read_bytes(&values, sizeof values) && ...);
  }

  template <class T>
  bool read_array(T* block, int64_t n) {
    return read_bytes(block, sizeof(T) * static_cast<uint64_t>(n));
  }

 private:
  bool read_bytes(void* to, uint64_t n) {
    char* out = static_cast<char*>(to);
    const uint64_t buffered = std::min<uint64_t>(n, buffer_end_ - buffer_next_);
    if (buffered > 0) std::memcpy(out, buffer_next_, buffered);
    buffer_next_ += buffered;
    consume(buffered);
    out += buffered;
    n -= buffered;
    if (n == 0) return true;
    if (n >= sizeof buffer_) {
      const uint64_t got = read_file(out, n);
      consume(got);
      return got == n;
    }
    buffer_next_ = buffer_;
    buffer_end_ = buffer_ + read_file(buffer_, sizeof buffer_);
    const uint64_t rest = std::min<uint64_t>(n, buffer_end_ - buffer_next_);
    std::memcpy(out, buffer_next_, rest);
    buffer_next_ += rest;
    consume(rest);
    return rest == n;
  }

  // Up to `n` bytes; fewer only at the end of the file or on an error.
  uint64_t read_file(char* to, uint64_t n) {
    uint64_t got = 0;
    while (got < n) {
      const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n - got, size_t{1} << 30));
      const ssize_t r = ::read(fd_, to + got, chunk);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += static_cast<uint64_t>(r);
    }
    return got;
  }

  void consume(uint64_t n) { left_ -= std::min(n, left_); }

  int fd_;
  uint64_t left_ = std::numeric_limits<uint64_t>::max();  // bytes not yet consumed
  char buffer_[32 * 1024];
  char* buffer_next_ = buffer_;
  char* buffer_end_ = buffer_;
};

// Bytes that a record of each kind holds at the least.
constexpr uint64_t kControlBlockBytes = 208;
constexpr uint64_t kTrussTableMinBytes = 4;  // point count
constexpr uint64_t kLoadGroupMinBytes = 12;  // kind, nCurve, nItems
constexpr uint64_t kLinkGroupMinBytes = 28;  // nLinkNodes, dof[6]
constexpr uint64_t kElementGroupBytes = 24;  // groupTag, two member counts, velocity[3]
constexpr uint64_t kBodyMinBytes = 8;        // id, triangle count

// `n` (not negative) entries; zeroed ones for arrays the file does not fill.
template <class T>
bool allocate(std::unique_ptr<T[]>& block, int64_t n, bool zeroed = false) {
  const size_t entries = static_cast<size_t>(n);
  block.reset(zeroed ? new (std::nothrow) T[entries]() : new (std::nothrow) T[entries]);
  return block != nullptr;
}

template <class T>
bool allocate_and_read(ModelSource& src, std::unique_ptr<T[]>& block, int64_t n) {
  return allocate(block, n) && src.read_array(block.get(), n);
}

// File order; prpltInt1 comes after cntr3Int6 here.
bool read_control_block(ModelSource& src, ControlBlock& c) {
  return src.read(c.cntrlInt2, c.cntrlOpt1, c.cntrlOpt2, c.cntrlOpt3, c.cntrlInt1, c.cntrlReal1,
                  c.cntlpInt1, c.cntlpInt2, c.prpltInt2, c.prpltInt3, c.prpltReal1, c.cntrlInt3,
                  c.cntrlInt5, c.cntrlInt4, c.cntr3Int7, c.cntr3Int8, c.cntrlInt6, c.cntrlInt7,
                  c.cntrlReal3, c.cntrlReal2, c.cntrlReal4, c.cntr2Real1, c.cntr2Int1, c.cntr2Int2,
                  c.cntr2Int3, c.cntr2Int4, c.cntr2Int5, c.cntr3Int1, c.cntr3Int2, c.cntr3Int3,
                  c.cntr3Int4, c.cntr3Int5, c.cntr3Int6, c.prpltInt1, c.prpl2Flags, c.prpl2Int1,
                  c.cntrlMode);
}

bool read_header(ModelSource& src, BinpModel& m) {
  if (!src.read(m.magic) || std::memcmp(m.magic, "EXE100", 6) != 0) return false;
  return src.read(m.solver_type, m.nNodes, m.nSolid, m.nRubb, m.nShell, m.nGapV1, m.nGapV2,
                  m.nTruss);
}

// The element arrays, the control block and nTrussTables. All element blocks
// are allocated before any is read.
bool read_elements(ModelSource& src, BinpModel& m) {
  if (m.nNodes < 0 || m.nSolid < 0) return false;
  const ElementCounts counts = element_counts(m);
  uint64_t bytes = kControlBlockBytes + sizeof m.nTrussTables;
  const auto count_bytes = [&](int64_t n, const char*, auto& block) {
    if (n >= 0) bytes += sizeof block[0] * uint64_t(n);
  };
  for_each_array_before_control(counts, count_bytes, m);
  for_each_array_after_control(counts, count_bytes, m);
  if (!src.holds_bytes(bytes)) return false;

  bool allocated = true;
  const auto allocate_block = [&](int64_t n, const char*, auto& block) {
    if (n >= 0) allocated = allocate(block, n) && allocated;
  };
  for_each_array_before_control(counts, allocate_block, m);
  for_each_array_after_control(counts, allocate_block, m);
  if (!allocated) return false;

  bool whole = true;
  const auto read_block = [&](int64_t n, const char*, auto& block) {
    if (n >= 0) whole = whole && src.read_array(block.get(), n);
  };
  for_each_array_before_control(counts, read_block, m);
  if (!whole || !read_control_block(src, m.controlBlock)) return false;
  for_each_array_after_control(counts, read_block, m);
  return whole && src.read(m.nTrussTables);
}

// The tables are in the file only when there are trusses.
bool read_truss_tables(ModelSource& src, BinpModel& m) {
  if (m.nTruss <= 0) return true;
  const int32_t tables = m.nTrussTables;
  if (!src.holds(tables, kTrussTableMinBytes) || !allocate(m.trussTableLen, tables) ||
      !allocate(m.trussTables, tables))
    return false;
  for (int32_t t = 0; t < tables; ++t) {
    int32_t& points = m.trussTableLen[t];
    if (!src.read(points) || !src.holds(points, 2 * sizeof(double)) ||
        !allocate_and_read(src, m.trussTables[t], 2 * int64_t{points}))
      return false;
  }
  return true;
}

bool read_kukan(ModelSource& src, BinpModel& m) {
  if (!src.read(m.spareReal, m.nKukan)) return false;
  if (m.nKukan < 0 || m.nKukan > kKukanCapacity) return false;
  return src.read_array(m.kukanValue, m.nKukan) && src.read_array(m.kukanInt, m.nKukan);
}

bool read_load_group(ModelSource& src, LoadGroup& g) {
  if (!src.read(g.kind, g.nCurve) || !src.holds(g.nCurve, 2 * sizeof(double)) ||
      !allocate(g.curveTime, g.nCurve) || !allocate(g.curveValue, g.nCurve) ||
      !src.read_array(g.curveTime.get(), g.nCurve) ||
      !src.read_array(g.curveValue.get(), g.nCurve) || !src.read(g.nItems))
    return false;
  if (g.kind == 3 && !src.read(g.dirA, g.dirB)) return false;
  if (g.kind > 3) return false;

  // Kinds <= 1: six values per node; 2: one value for the whole group;
  // 3: one value per node.
  const bool six_values = g.kind <= 1;
  const uint64_t value_bytes_per_node = six_values    ? 6 * sizeof(float)
                                        : g.kind == 3 ? sizeof(float)
                                                      : 0;
  const uint64_t group_value_bytes = g.kind == 2 ? sizeof(float) : 0;
  if (!src.holds(g.nItems, sizeof(int32_t) + value_bytes_per_node, group_value_bytes)) return false;
  const int64_t items = g.nItems;
  bool allocated = allocate(g.itemNodes, items);
  allocated = allocate(g.itemValues[0], std::max<int64_t>(items, 1), !six_values) && allocated;
  for (int k = 1; k < 6; ++k)
    allocated = allocate(g.itemValues[k], items, !six_values) && allocated;
  if (!allocated || !src.read_array(g.itemNodes.get(), items)) return false;

  if (six_values) {
    for (auto& values : g.itemValues)
      if (!src.read_array(values.get(), items)) return false;
    return true;
  }
  if (g.kind == 2) return src.read(g.itemValues[0][0]);
  return src.read_array(g.itemValues[0].get(), items);
}

bool read_load_groups(ModelSource& src, BinpModel& m) {
  int32_t count;
  if (!src.read(count) || !src.holds(count, kLoadGroupMinBytes) ||
      alloc_load_groups(&m, count) != 1)
    return false;
  for (int32_t g = 0; g < count; ++g)
    if (!read_load_group(src, m.loadGroups[g])) return false;
  return true;
}

bool read_link_groups(ModelSource& src, BinpModel& m) {
  int32_t count;
  if (!src.read(count) || !src.holds(count, kLinkGroupMinBytes) ||
      alloc_link_groups(&m, count) != 1)
    return false;
  for (int32_t i = 0; i < count; ++i) {
    LinkGroup& g = m.linkGroups[i];
    if (!src.read(g.nLinkNodes) || !src.holds(g.nLinkNodes, sizeof(int32_t), sizeof g.dof) ||
        !allocate_and_read(src, g.linkNodes, g.nLinkNodes) || !src.read(g.dof))
      return false;
  }
  return true;
}

// Member lists are in the file only when their count is above 0.
bool read_members(ModelSource& src, std::unique_ptr<int32_t[]>& members, int32_t count) {
  return count <= 0 ||
         (src.holds(count, sizeof(int32_t)) && allocate_and_read(src, members, count));
}

bool read_element_groups(ModelSource& src, BinpModel& m) {
  int32_t count;
  if (!src.read(count) || !src.holds(count, kElementGroupBytes) ||
      alloc_element_groups(&m, count) != 1)
    return false;
  for (int32_t i = 0; i < count; ++i) {
    ElementGroup& g = m.elementGroups[i];
    if (!src.read(g.groupTag, g.nSolidMembers, g.nShellMembers, g.velocity) ||
        !read_members(src, g.solidMembers, g.nSolidMembers) ||
        !read_members(src, g.shellMembers, g.nShellMembers))
      return false;
  }
  return true;
}

bool read_contact_section(ModelSource& src, BinpModel& m) {
  if (!src.read(m.nContactPairs)) return false;
  if (m.nContactPairs > 0 &&
      (!src.holds(m.nContactPairs, 2 * sizeof(int32_t)) ||
       !allocate_and_read(src, m.contactPairs, 2 * int64_t{m.nContactPairs})))
    return false;

  if (!src.read(m.nBodies)) return false;
  const int32_t bodies = m.nBodies;
  if (!src.holds(bodies, kBodyMinBytes)) return false;
  bool allocated = allocate(m.bodyId, bodies);
  allocated = allocate(m.bodyTriCount, bodies) && allocated;
  allocated = allocate(m.bodyTriNodes, bodies) && allocated;
  if (!allocated) return false;
  for (int32_t b = 0; b < bodies; ++b) {
    if (!src.read(m.bodyId[b], m.bodyTriCount[b])) return false;
    const int32_t triangles = m.bodyTriCount[b];
    if (triangles > 0 && (!src.holds(triangles, 3 * sizeof(int32_t)) ||
                          !allocate_and_read(src, m.bodyTriNodes[b], 3 * int64_t{triangles})))
      return false;
  }

  if (!src.read(m.nBodyPairs)) return false;
  const int32_t pairs = m.nBodyPairs;
  return src.holds(pairs, 2 * sizeof(int32_t) + 2 * sizeof(float)) &&
         allocate_and_read(src, m.bodyPairs, 2 * int64_t{pairs}) &&
         allocate_and_read(src, m.bodyPairValue1, pairs) &&
         allocate_and_read(src, m.bodyPairValue2, pairs);
}

// Everything after the header; on false the caller releases the record.
bool read_body(ModelSource& src, BinpModel& m) {
  if (!read_elements(src, m) || !read_truss_tables(src, m) || !read_kukan(src, m) ||
      !read_load_groups(src, m) || !read_link_groups(src, m) || !read_element_groups(src, m) ||
      !src.read(m.hasBodies))
    return false;
  return m.hasBodies == 0 || read_contact_section(src, m);
}

}  // namespace

ModelFileOpen open_model_file(const char* name, int& fd) {
  fd = -1;
  // The type is known before the open, so a device is not even opened; the
  // open does not wait for a FIFO's writer, and the descriptor's own type is
  // checked again in case the name was replaced in between.
  struct stat st;
  if (::stat(name, &st) != 0 || S_ISDIR(st.st_mode)) return ModelFileOpen::cannot_open;
  if (!S_ISREG(st.st_mode)) return ModelFileOpen::not_a_file;
  int opened;
  do {
    opened = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return ModelFileOpen::cannot_open;
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    ::close(opened);
    return folder ? ModelFileOpen::cannot_open : ModelFileOpen::not_a_file;
  }
  // Reads from a regular file block as usual.
  ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
  fd = opened;
  return ModelFileOpen::opened;
}

int32_t read_binp(const char* name, BinpModel& model) {
  int fd;
  switch (open_model_file(name, fd)) {
    case ModelFileOpen::opened: break;
    case ModelFileOpen::cannot_open: return 0;
    case ModelFileOpen::not_a_file: return -1;
  }
  ModelSource src(fd);
  if (!read_header(src, model)) return -1;
  if (!read_body(src, model)) {
    release_model(&model);
    return -1;
  }
  return 1;
}
