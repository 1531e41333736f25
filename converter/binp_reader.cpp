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
#include <type_traits>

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
// is allocated, the bytes its count announces must still be in the file, and
// not among the bytes that records announced before it still need at the
// least, so the record never grows faster than the file's own bytes: a small
// file can never make the reader allocate much. An array of no entries is
// not allocated at all.

namespace {

constexpr uint64_t kHeaderBytes = 12;  // the signature field and the solver type

// Up to `n` bytes; fewer only at the end of the file or on an error.
uint64_t read_up_to(int fd, char* to, uint64_t n) {
  uint64_t got = 0;
  while (got < n) {
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n - got, size_t{1} << 30));
    const ssize_t r = ::read(fd, to + got, chunk);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<uint64_t>(r);
  }
  return got;
}

// The open model file, read through a buffer of its own: small items (counts,
// control values, per-record words) are served from the buffer, large arrays
// go straight from the file into their block.
class ModelSource {
 public:
  // `fd` stands at `offset`, where the reading goes on.
  ModelSource(int fd, uint64_t offset) : fd_(fd), offset_(offset) {
    // Only regular files reach here (open_model_file), and they tell their
    // length; should fstat fail, short reads still end the file.
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0) {
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      left_ = size - std::min(size, offset);
    }
  }
  ~ModelSource() { ::close(fd_); }
  ModelSource(const ModelSource&) = delete;
  ModelSource& operator=(const ModelSource&) = delete;

  // True when `bytes` are still in the file beside those that announced
  // records keep for later (keep_for_later).
  bool holds_bytes(uint64_t bytes) const { return kept_ <= left_ && bytes <= left_ - kept_; }

  // The bytes that records already announced need at the least after the
  // one being read; no array of that one may be sized by them.
  void keep_for_later(uint64_t bytes) { kept_ = bytes; }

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

  // The value that starts `ahead` bytes past the next unread byte, looked at
  // without reading past anything; false when the file ends before its end.
  template <class T>
  bool peek(uint64_t ahead, T& value) {
    const uint64_t buffered = static_cast<uint64_t>(buffer_end_ - buffer_next_);
    if (ahead <= buffered && sizeof value <= buffered - ahead) {
      std::memcpy(&value, buffer_next_ + ahead, sizeof value);
      return true;
    }
    // Beyond the buffer: a read at that offset, which leaves the file's own
    // position where it is.
    char* out = reinterpret_cast<char*>(&value);
    uint64_t got = 0;
    while (got < sizeof value) {
      const ssize_t r =
          ::pread(fd_, out + got, sizeof value - got, static_cast<off_t>(offset_ + ahead + got));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<uint64_t>(r);
    }
    return true;
  }

 private:
  bool read_bytes(void* to, uint64_t n) {
    if (n == 0) return true;  // `to` may be null then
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

  uint64_t read_file(char* to, uint64_t n) { return read_up_to(fd_, to, n); }

  void consume(uint64_t n) {
    left_ -= std::min(n, left_);
    offset_ += n;
  }

  int fd_;
  uint64_t left_ = std::numeric_limits<uint64_t>::max();  // bytes not yet consumed

  uint64_t offset_;    // file offset of the next unread byte
  uint64_t kept_ = 0;  // bytes that announced records keep for later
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

// `n` (not negative) entries; an array of no entries stays null.
template <class T>
bool allocate(std::unique_ptr<T[]>& block, int64_t n) {
  block.reset();
  if (n == 0) return true;
  block.reset(new (std::nothrow) T[static_cast<size_t>(n)]);
  return block != nullptr;
}

// Reads `count` records, each by read_one(i). While one is read, the records
// after it keep the bytes they take at the least (`least_bytes` each), so
// the arrays of one record are never sized by bytes the count gave the others.
template <class ReadOne>
bool read_records(ModelSource& src, int32_t count, uint64_t least_bytes, ReadOne read_one) {
  for (int32_t i = 0; i < count; ++i) {
    src.keep_for_later(least_bytes * static_cast<uint64_t>(count - 1 - i));
    if (!read_one(i)) return false;
  }
  src.keep_for_later(0);
  return true;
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

// The seven counts after the signature field and the solver type.
bool read_counts(ModelSource& src, BinpModel& m) {
  return src.read(m.nNodes, m.nSolid, m.nRubb, m.nShell, m.nGapV1, m.nGapV2, m.nTruss);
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
  return read_records(src, tables, kTrussTableMinBytes, [&](int32_t t) {
    int32_t& points = m.trussTableLen[t];
    return src.read(points) && src.holds(points, 2 * sizeof(double)) &&
           allocate_and_read(src, m.trussTables[t], 2 * int64_t{points});
  });
}

bool read_kukan(ModelSource& src, BinpModel& m) {
  if (!src.read(m.spareReal, m.nKukan)) return false;
  if (m.nKukan < 0 || m.nKukan > kKukanCapacity) return false;
  return src.read_array(m.kukanValue, m.nKukan) && src.read_array(m.kukanInt, m.nKukan);
}

// A group's arrays share one block that mirrors the file: the curve, then the
// nodes and the values of its kind. nItems lies between the two in the file
// and is looked up ahead, so that the block is allocated once, before
// anything is read into it.
bool read_load_group(ModelSource& src, LoadGroup& g) {
  int32_t items;
  if (!src.read(g.kind, g.nCurve) || !src.holds(g.nCurve, 2 * sizeof(double), sizeof items))
    return false;
  const uint64_t curve_bytes = 2 * sizeof(double) * static_cast<uint64_t>(g.nCurve);
  if (!src.peek(curve_bytes, items) || items < 0 || g.kind > 3) return false;

  // Kinds <= 1: six values per node; 2: one value for the whole group;
  // 3: one value per node.
  const int values_per_node = g.kind <= 1 ? 6 : g.kind == 3 ? 1 : 0;
  const uint64_t item_bytes =
      (sizeof(int32_t) + sizeof(float) * values_per_node) * static_cast<uint64_t>(items) +
      (g.kind == 2 ? sizeof(float) : 0);
  const uint64_t count_bytes = sizeof items + (g.kind == 3 ? sizeof g.dirA + sizeof g.dirB : 0);
  if (!src.holds_bytes(curve_bytes + count_bytes + item_bytes)) return false;
  if (curve_bytes + item_bytes > 0) {
    g.arrays.reset(new (std::nothrow) std::byte[curve_bytes + item_bytes]);
    if (!g.arrays) return false;
  }

  std::byte* next = g.arrays.get();
  const auto take = [&next](auto*& array, int64_t n) {
    if (n <= 0) return;
    array = reinterpret_cast<std::remove_reference_t<decltype(array)>>(next);
    next += sizeof *array * static_cast<uint64_t>(n);
  };
  take(g.curveTime, g.nCurve);
  take(g.curveValue, g.nCurve);
  std::byte* const item_block = next;
  take(g.itemNodes, items);
  for (int k = 0; k < values_per_node; ++k) take(g.itemValues[k], items);
  if (g.kind == 2) take(g.itemValues[0], 1);

  // The count read in its place must be the one the block was made for.
  int32_t items_again;
  g.nItems = items;
  if (!src.read_array(g.arrays.get(), static_cast<int64_t>(curve_bytes)) ||
      !src.read(items_again) || items_again != items || (g.kind == 3 && !src.read(g.dirA, g.dirB)))
    return false;
  return src.read_array(item_block, static_cast<int64_t>(item_bytes));
}

// A list of groups: its count, refused when the file cannot hold that many
// records of `least_bytes`, the records allocated by `alloc`, then each read
// by read_one(i).
template <class ReadOne>
bool read_groups(ModelSource& src, BinpModel& m, int32_t (*alloc)(BinpModel*, int32_t),
                 uint64_t least_bytes, ReadOne read_one) {
  int32_t count;
  if (!src.read(count) || !src.holds(count, least_bytes) || alloc(&m, count) != 1) return false;
  return read_records(src, count, least_bytes, read_one);
}

bool read_load_groups(ModelSource& src, BinpModel& m) {
  return read_groups(src, m, alloc_load_groups, kLoadGroupMinBytes,
                     [&](int32_t g) { return read_load_group(src, m.loadGroups[g]); });
}

bool read_link_groups(ModelSource& src, BinpModel& m) {
  return read_groups(src, m, alloc_link_groups, kLinkGroupMinBytes, [&](int32_t i) {
    LinkGroup& g = m.linkGroups[i];
    return src.read(g.nLinkNodes) && src.holds(g.nLinkNodes, sizeof(int32_t), sizeof g.dof) &&
           allocate_and_read(src, g.linkNodes, g.nLinkNodes) && src.read(g.dof);
  });
}

// Member lists are in the file only when their count is above 0.
bool read_members(ModelSource& src, std::unique_ptr<int32_t[]>& members, int32_t count) {
  return count <= 0 ||
         (src.holds(count, sizeof(int32_t)) && allocate_and_read(src, members, count));
}

bool read_element_groups(ModelSource& src, BinpModel& m) {
  return read_groups(src, m, alloc_element_groups, kElementGroupBytes, [&](int32_t i) {
    ElementGroup& g = m.elementGroups[i];
    return src.read(g.groupTag, g.nSolidMembers, g.nShellMembers, g.velocity) &&
           read_members(src, g.solidMembers, g.nSolidMembers) &&
           read_members(src, g.shellMembers, g.nShellMembers);
  });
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
  const bool bodies_read = read_records(src, bodies, kBodyMinBytes, [&](int32_t b) {
    if (!src.read(m.bodyId[b], m.bodyTriCount[b])) return false;
    const int32_t triangles = m.bodyTriCount[b];
    return triangles <= 0 || (src.holds(triangles, 3 * sizeof(int32_t)) &&
                              allocate_and_read(src, m.bodyTriNodes[b], 3 * int64_t{triangles}));
  });
  if (!bodies_read || !src.read(m.nBodyPairs)) return false;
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

ModelHeader read_model_header(int fd, char (&magic)[8], int32_t& solver_type) {
  if (read_up_to(fd, magic, sizeof magic) != sizeof magic || std::memcmp(magic, "EXE100", 6) != 0)
    return ModelHeader::not_binp;
  unsigned char word[4];
  if (read_up_to(fd, reinterpret_cast<char*>(word), sizeof word) != sizeof word)
    return ModelHeader::no_solver_type;
  const uint32_t bits = uint32_t(word[0]) | uint32_t(word[1]) << 8 | uint32_t(word[2]) << 16 |
                        uint32_t(word[3]) << 24;  // little-endian on every host
  solver_type = static_cast<int32_t>(bits);
  return ModelHeader::ok;
}

int32_t read_binp(const char* name, BinpModel& model, std::optional<FileIdentity>* read_from) {
  int fd;
  switch (open_model_file(name, fd)) {
    case ModelFileOpen::opened: break;
    case ModelFileOpen::cannot_open: return 0;
    case ModelFileOpen::not_a_file: return -1;
  }
  if (read_model_header(fd, model.magic, model.solver_type) != ModelHeader::ok) {
    ::close(fd);
    return -1;
  }
  ModelSource src(fd, kHeaderBytes);
  if (!read_counts(src, model)) return -1;
  if (!read_body(src, model)) {
    release_model(&model);
    return -1;
  }
  if (read_from != nullptr) *read_from = file_identity(fd);
  return 1;
}
