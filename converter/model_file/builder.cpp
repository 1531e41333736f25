/*
 * Turns a ModelFile, a set of plain vectors with optional counts, into the bytes of a binary model
 * file, either as a string or straight to disk. put_binp walks the sections in file order and
 * sends every value through a FileBytes, which gathers them in memory and, when it has a file,
 * passes them on in large pieces. A count left unset is worked out from its vector; a count that
 * is set is written as it stands, so a file can claim more or fewer entries than it holds.
 * model_file_of goes the other way, from a BinpModel record back to a ModelFile, and sets the
 * counts explicitly. full_model_file supplies a small model that uses every section, and
 * kSizingCounts changes one count of such a model at a time.
 */
#include "model_file/builder.h"

#include <cstdio>
#include <cstring>

namespace model_file {

namespace {

// Appends values as the file holds them: little-endian, packed. With a file
// to write to, the bytes go there whenever a megabyte has gathered.
class FileBytes {
 public:
  FileBytes() = default;
  explicit FileBytes(std::FILE* file) : file_(file) {}
  // Copies the raw bytes of each argument in the order given. Arrays go whole by their sizeof, but
  // a struct would take its padding along, so structs are passed field by field.
  template <class... T>
  void put(const T&... values) {
    (append(&values, sizeof values), ...);
  }
  // Writes the entries alone: no length goes before them, so the caller puts the count first where
  // the format has one.
  template <class T>
  void put_all(const std::vector<T>& values) {
    append(values.data(), values.size() * sizeof(T));
  }
  void put_bytes(const std::string& bytes) { append(bytes.data(), bytes.size()); }
  // Moves the gathered bytes out. It is meant for a FileBytes without a file, which never flushes
  // and so still holds everything from the first byte.
  std::string take() { return std::move(out_); }
  // Writes what is left to the file; false when any write failed.
  bool flush() {
    if (!out_.empty() && std::fwrite(out_.data(), 1, out_.size(), file_) != out_.size())
      failed_ = true;
    // The buffer is emptied after a failed write too, so it cannot grow without end; failed_
    // remembers that bytes were lost.
    out_.clear();
    return !failed_;
  }

 private:
  void append(const void* p, size_t n) {
    out_.append(static_cast<const char*>(p), n);
    // The test follows the append, so one large vector is held whole on top of what was waiting,
    // and then goes out in a single write.
    if (file_ != nullptr && out_.size() >= (size_t{1} << 20)) flush();
  }
  std::string out_;
  // Null keeps all the bytes in out_ until take().
  std::FILE* file_ = nullptr;
  // Once set it stays set, so the last flush() also reports a failure of an earlier one made
  // inside append().
  bool failed_ = false;
};

// A set count wins even when it disagrees with the entries. Otherwise the entries are divided into
// records: 18 coordinates at 3 per node give 6 nodes.
int32_t count_of(const std::optional<int32_t>& count, size_t entries, size_t per_entry = 1) {
  return count ? *count : static_cast<int32_t>(entries / per_entry);
}

// A list's count: as set, or the number of its records written.
int32_t list_count(const std::optional<int32_t>& count, size_t records, int32_t copies) {
  // Only a derived count is multiplied: 5 records written 3 times give 15, while a set count is
  // taken as the final number.
  return count ? *count : static_cast<int32_t>(records * static_cast<size_t>(copies));
}

// 208 bytes; prpltInt1 follows cntr3Int6 in the file.
void put_control_block(FileBytes& out, const ControlBlock& c) {
  // The fields go one by one because the struct in memory has padding, for example before
  // cntrlReal1, which the packed file lacks.
  out.put(c.cntrlInt2, c.cntrlOpt1, c.cntrlOpt2, c.cntrlOpt3, c.cntrlInt1, c.cntrlReal1);
  out.put(c.cntlpInt1, c.cntlpInt2, c.prpltInt2, c.prpltInt3, c.prpltReal1);
  out.put(c.cntrlInt3, c.cntrlInt5, c.cntrlInt4, c.cntr3Int7, c.cntr3Int8, c.cntrlInt6, c.cntrlInt7,
          c.cntrlReal3, c.cntrlReal2, c.cntrlReal4, c.cntr2Real1);
  out.put(c.cntr2Int1, c.cntr2Int2, c.cntr2Int3, c.cntr2Int4, c.cntr2Int5);
  out.put(c.cntr3Int1, c.cntr3Int2, c.cntr3Int3, c.cntr3Int4, c.cntr3Int5, c.cntr3Int6);
  out.put(c.prpltInt1, c.prpl2Flags, c.prpl2Int1, c.cntrlMode);
}

// Layout: kind, curve count, times, values, item count, the two directions for kind 3 only, item
// nodes, then the values of the kind. Changing this order shifts every byte that follows in the
// file.
void put_load_group(FileBytes& out, const LoadGroupRecord& g) {
  out.put(g.kind, count_of(g.nCurve, g.curveTime.size()));
  out.put_all(g.curveTime);
  out.put_all(g.curveValue);
  out.put(count_of(g.nItems, g.itemNodes.size()));
  if (g.kind == 3) out.put(g.dirA, g.dirB);
  out.put_all(g.itemNodes);
  // Negative kinds take this branch as well and write six arrays, one per component, each running
  // over all the nodes.
  if (g.kind <= 1) {
    for (const auto& values : g.itemValues) out.put_all(values);
  } else if (g.kind == 2) {
    // One value for the whole group, however many nodes it lists.
    out.put(g.pressure);
  } else if (g.kind == 3) {
    out.put_all(g.itemValues[0]);
  }
}

// Each record of `records`, the whole list `copies` times over.
template <class Record, class Put>
void put_records(const std::vector<Record>& records, int32_t copies, Put put) {
  // The list is repeated as a block, so records A and B with 2 copies come out as A B A B. The
  // records are the same each time, ids included.
  for (int32_t c = 0; c < copies; ++c)
    for (const auto& r : records) put(r);
}

// Only the bodies are repeated by `copies`; contact pairs and body pairs are written once, and
// their counts are not multiplied.
void put_contact_section(FileBytes& out, const ModelFile& f, int32_t copies) {
  const int32_t pairs = count_of(f.nContactPairs, f.contactPairs.size(), 2);
  out.put(pairs);
  // A set count of 0 or less leaves the nodes out even when the vector has entries; a positive one
  // writes the whole vector, whatever its length.
  if (pairs > 0) out.put_all(f.contactPairs);
  out.put(list_count(f.nBodies, f.bodies.size(), copies));
  put_records(f.bodies, copies, [&](const BodyRecord& body) {
    const int32_t triangles = count_of(body.nTriangles, body.triNodes.size(), 3);
    out.put(body.id, triangles);
    if (triangles > 0) out.put_all(body.triNodes);
  });
  // Counted by the first value array, which has one entry per pair, while bodyPairs has two. The
  // three arrays are written without a test of the count.
  out.put(count_of(f.nBodyPairs, f.bodyPairValue1.size()));
  out.put_all(f.bodyPairs);
  out.put_all(f.bodyPairValue1);
  out.put_all(f.bodyPairValue2);
}

// The whole file, with the record lists `copies` times over.
void put_binp(FileBytes& out, const ModelFile& f, int32_t copies) {
  out.put_bytes(f.magic);
  // These four counts are kept because they also decide below whether their arrays are written at
  // all.
  const int32_t shells = count_of(f.nShell, f.shellAttr1.size());
  const int32_t gaps1 = count_of(f.nGapV1, f.gapV1Value.size());
  const int32_t gaps2 = count_of(f.nGapV2, f.gapV2Value1.size());
  const int32_t trusses = count_of(f.nTruss, f.trussTableNo.size());
  out.put(f.solver_type, count_of(f.nNodes, f.nodeXyz.size(), 3),
          count_of(f.nSolid, f.solidAttr1.size()), f.nRubb, shells, gaps1, gaps2, trusses);

  // Every vector whole, for the arrays the counts written call for.
  const ElementCounts counts{0, 0, shells, gaps1, gaps2, trusses};
  // Only the sign of `entries` matters here. The zeros given for nodes and solids yield 0, so
  // their arrays are always written, while a shell, gap or truss count of 0 or less yields -1 and
  // skips its arrays.
  const auto put_array = [&](int64_t entries, const char*, const auto& values) {
    if (entries >= 0) out.put_all(values);
  };
  for_each_array_before_control(counts, put_array, f);
  put_control_block(out, f.controlBlock);

  for_each_array_after_control(counts, put_array, f);

  // The table count is written even without trusses; the tables themselves follow only when there
  // are some.
  out.put(list_count(f.nTrussTables, f.trussTables.size(), copies));
  if (trusses > 0) {
    put_records(f.trussTables, copies, [&](const TrussTableRecord& table) {
      out.put(count_of(table.nPoints, table.values.size(), 2));
      out.put_all(table.values);
    });
  }

  // The count comes from kukanValue alone; kukanInt is written at its own length.
  out.put(f.spareReal, count_of(f.nKukan, f.kukanValue.size()));
  out.put_all(f.kukanValue);
  out.put_all(f.kukanInt);

  out.put(list_count(f.nLoadGroups, f.loadGroups.size(), copies));
  put_records(f.loadGroups, copies, [&](const LoadGroupRecord& g) { put_load_group(out, g); });

  out.put(list_count(f.nLinkGroups, f.linkGroups.size(), copies));
  put_records(f.linkGroups, copies, [&](const LinkGroupRecord& g) {
    out.put(count_of(g.nLinkNodes, g.linkNodes.size()));
    out.put_all(g.linkNodes);
    out.put(g.dof);
  });

  out.put(list_count(f.nElementGroups, f.elementGroups.size(), copies));
  put_records(f.elementGroups, copies, [&](const ElementGroupRecord& g) {
    // Both member counts and the velocity come before either list. As with the contact pairs, a
    // set count of 0 or less drops its list.
    const int32_t solids = count_of(g.nSolidMembers, g.solidMembers.size());
    const int32_t shell_members = count_of(g.nShellMembers, g.shellMembers.size());
    out.put(g.groupTag, solids, shell_members, g.velocity);
    if (solids > 0) out.put_all(g.solidMembers);
    if (shell_members > 0) out.put_all(g.shellMembers);
  });

  out.put(f.hasBodies);
  if (f.hasBodies != 0) put_contact_section(out, f, copies);
  out.put_bytes(f.trailing);
}

// A null block or a count of 0 or less gives an empty vector, so absent arrays need no test at the
// call. The count is 64-bit, so that products such as 3 * triangles do not overflow.
template <class T>
std::vector<T> copy_of(const T* block, int64_t n) {
  if (!block || n <= 0) return {};
  return std::vector<T>(block, block + n);
}

template <class T>
std::vector<T> copy_of(const std::unique_ptr<T[]>& block, int64_t n) {
  return copy_of(block.get(), n);
}

// The counts are copied as set values besides the arrays, so they survive even where an array is
// null.
LoadGroupRecord record_of(const LoadGroup& g) {
  LoadGroupRecord r;
  r.kind = g.kind;
  r.nCurve = g.nCurve;
  r.curveTime = copy_of(g.curveTime, g.nCurve);
  r.curveValue = copy_of(g.curveValue, g.nCurve);
  r.nItems = g.nItems;
  r.dirA = g.dirA;
  r.dirB = g.dirB;
  r.itemNodes = copy_of(g.itemNodes, g.nItems);
  if (g.kind <= 1) {
    for (int k = 0; k < 6; ++k) r.itemValues[k] = copy_of(g.itemValues[k], g.nItems);
  } else if (g.kind == 2) {
    // Kind 2 holds a single entry whatever nItems says; copying nItems of them would read past it.
    if (g.itemValues[0]) r.pressure = g.itemValues[0][0];
  } else {
    r.itemValues[0] = copy_of(g.itemValues[0], g.nItems);
  }
  return r;
}

LinkGroupRecord record_of(const LinkGroup& g) {
  LinkGroupRecord r;
  r.nLinkNodes = g.nLinkNodes;
  r.linkNodes = copy_of(g.linkNodes, g.nLinkNodes);
  std::memcpy(r.dof.data(), g.dof, sizeof g.dof);
  return r;
}

ElementGroupRecord record_of(const ElementGroup& g) {
  ElementGroupRecord r;
  r.groupTag = g.groupTag;
  r.nSolidMembers = g.nSolidMembers;
  r.nShellMembers = g.nShellMembers;
  std::memcpy(r.velocity.data(), g.velocity, sizeof g.velocity);
  r.solidMembers = copy_of(g.solidMembers, g.nSolidMembers);
  r.shellMembers = copy_of(g.shellMembers, g.nShellMembers);
  return r;
}

// One record a group, as far as the record holds the groups.
template <class Group>
auto records_of(const std::unique_ptr<Group[]>& groups, int32_t count) {
  // The record type follows from the record_of overload for the group. Those overloads must stay
  // above this template: the group types live in the global namespace, so argument-dependent
  // lookup would not find later ones in this one.
  std::vector<decltype(record_of(groups[0]))> records;
  for (int32_t i = 0; groups && i < count; ++i) records.push_back(record_of(groups[i]));
  return records;
}

}  // namespace

// Without a file nothing is flushed, so the whole image is built in memory, with each record list
// written once.
std::string build_binp(const ModelFile& f) {
  FileBytes out;
  put_binp(out, f, 1);
  return out.take();
}

bool write_binp_file(const ModelFile& f, const std::string& path, int32_t copies) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  FileBytes out(file);
  put_binp(out, f, copies);
  const bool written = out.flush();
  // fclose stands first so that the file is closed even after a failed write. Its own result
  // counts too, since it writes out what stdio still buffers. A file that failed part way is left
  // at `path`.
  return std::fclose(file) == 0 && written;
}

// Apart from nRubb, the counts are left unset and follow from the vectors: 6 nodes, 3 solids of
// which the last is rubber, 2 shells, 1 V1 gap, 2 V2 gaps and 2 trusses. A change to one array
// must keep its companions in step.
ModelFile full_model_file() {
  ModelFile f;
  f.solver_type = 1;
  f.magic = std::string("EXE100\x01\x02", 8);

  // Two tetrahedra share the face (1 2 3); the third hangs on (1 2 4).
  f.nodeXyz = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 2, 0.5f, 0.25f};
  f.solidAttr1 = {1, 1, 2};
  f.solidAttr2 = {10, 11, 12};
  f.solidConn = {0, 1, 2, 3, 1, 2, 3, 4, 1, 4, 2, 5};
  f.nRubb = 1;
  f.shellAttr1 = {3, 4};
  f.shellAttr2 = {20, 21};
  f.shellConn = {0, 1, 2, 1, 4, 5};
  f.shellThickness = {0.5f, 0.75f};
  f.gapV1Nodes = {0, 5};
  f.gapV1Value = {0.01f};
  f.gapV1Vector = {1, 0, 0};
  f.gapV2Data = {0, 1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 0};
  // The first gap holds reals and the second integers, so both readings of a Cell occur.
  f.gapV2Value1 = {Cell::of(1.5f), Cell::of(int32_t{7})};
  f.gapV2Value2 = {Cell::of(-2.5f), Cell::of(int32_t{-8})};
  f.trussTableNo = {1, 2};
  f.trussNodes = {0, 4, 3, 5};

  // The numbered integers run from 101 to 128 without a repeat, so two of them swapped in the file
  // show up in the result.
  ControlBlock& c = f.controlBlock;
  c.cntrlInt2 = 101;
  c.cntrlOpt1 = 102;
  c.cntrlOpt2 = 103;
  c.cntrlOpt3 = 104;
  c.cntrlInt1 = 105;
  c.cntrlReal1 = 0.001;
  c.cntlpInt1 = 106;
  c.cntlpInt2 = 107;
  c.prpltInt2 = 108;
  c.prpltInt3 = 109;
  c.prpltReal1 = 0.25;
  c.prpltInt1 = 110;
  c.cntrlInt3 = 111;
  c.cntrlInt5 = 112;
  c.cntrlInt4 = 113;
  c.cntr3Int7 = 114;
  c.cntr3Int8 = 115;
  c.cntrlInt6 = 116;
  c.cntrlInt7 = 117;
  c.cntrlReal3 = 1.0e-6;
  c.cntrlReal2 = 0.5f;
  c.cntrlReal4 = 1.5f;
  c.cntr2Real1 = 9.81f;
  c.cntr2Int1 = 118;
  c.cntr2Int2 = 119;
  c.cntr2Int3 = 120;
  c.cntr2Int4 = 121;
  // Outside the numbering: 1 is the value the V2 deck writer turns into 3.
  c.cntr2Int5 = 1;
  c.cntr3Int1 = 122;
  c.cntr3Int2 = 123;
  c.cntr3Int3 = 124;
  c.cntr3Int4 = 125;
  c.cntr3Int5 = 126;
  c.cntr3Int6 = 127;
  for (int i = 0; i < 13; ++i) c.prpl2Flags[i] = i % 2;
  c.prpl2Int1 = 128;
  c.cntrlMode = 0;

  // Extra arrays: [6] holds integers, the others reals.
  for (int k = 0; k < kExtraArrays; ++k) {
    // The bounds 3 and 2 are the solid and shell counts above. Steps of an eighth are exact in a
    // float: k = 2, s = 1 gives 2.625 for a solid and -2.375 for a shell.
    for (int s = 0; s < 3; ++s)
      f.solidExtra[k].push_back(k == 6 ? Cell::of(int32_t{60 + s}) : Cell::of(k + 0.5f + s / 8.0f));
    for (int s = 0; s < 2; ++s)
      f.shellExtra[k].push_back(k == 6 ? Cell::of(int32_t{70 + s})
                                       : Cell::of(-k - 0.25f - s / 8.0f));
  }
  f.gapV1Vector2 = {0, 1, 0};
  f.gapV1Value2 = {100};

  // The empty braces leave nPoints unset, so the tables count 6 / 2 = 3 and 4 / 2 = 2 points.
  f.trussTables = {{{}, {0, 0, 0.001, 200, 0.002, 300}}, {{}, {0, 0, 1, 1}}};
  f.spareReal = 3.25;
  f.kukanValue = {0.5, 1.0, 2.0};
  f.kukanInt = {10, 20, 30};

  LoadGroupRecord force;
  force.kind = 0;
  force.curveTime = {0, 1, 2};
  force.curveValue = {0, 10, 5};
  force.itemNodes = {4, 5};
  for (int k = 0; k < 6; ++k) force.itemValues[k] = {k + 1.0f, -(k + 1.0f)};
  LoadGroupRecord disp;
  disp.kind = 1;
  disp.curveTime = {0, 1};
  disp.curveValue = {0, 0.125};
  disp.itemNodes = {0, 1, 2};
  for (int k = 0; k < 6; ++k) disp.itemValues[k] = {0.5f * k, 0.25f * k, 0.125f * k};
  LoadGroupRecord pressure;
  pressure.kind = 2;
  pressure.curveTime = {0, 4};
  pressure.curveValue = {1, 1};
  pressure.itemNodes = {0, 1, 2, 3};
  pressure.pressure = 2.5f;
  LoadGroupRecord directional;
  directional.kind = 3;
  directional.curveTime = {0.5};
  directional.curveValue = {3};
  directional.dirA = 1;
  directional.dirB = 2;
  directional.itemNodes = {3, 4};
  directional.itemValues[0] = {7.5f, 8.5f};
  // A kind below 0 is stored like 0 and 1, with six value arrays.
  LoadGroupRecord negative_kind;
  negative_kind.kind = -1;
  negative_kind.curveTime = {0, 2};
  negative_kind.curveValue = {4, 8};
  negative_kind.itemNodes = {5};
  for (int k = 0; k < 6; ++k) negative_kind.itemValues[k] = {10.0f + k};
  // kSizingCounts reaches the groups by position and expects kinds 0 to 3 at indices 0 to 3, so a
  // new group belongs at the end.
  f.loadGroups = {force, disp, pressure, directional, negative_kind};

  f.linkGroups = {{{}, {0, 1}, {1, 1, 1, 0, 0, 0}}, {{}, {2, 3, 4}, {0, 1, 0, 1, 0, 1}}};

  // Solid 1 and shell 1 each belong to two groups, and the last group has no shells, so its shell
  // list is absent from the file.
  f.elementGroups = {{7, {}, {}, {1, 2, 3}, {0, 1}, {1}},
                     {8, {}, {}, {-1, 0, 0.5f}, {1}, {0, 1}},
                     {9, {}, {}, {0, 0, 0}, {2}, {}}};

  f.hasBodies = 1;
  f.contactPairs = {0, 5, 1, 4};
  // The second body has no triangles: its count is written as 0 and no nodes follow.
  f.bodies = {{1, {}, {0, 1, 2, 0, 1, 3}}, {2, {}, {}}, {3, {}, {1, 4, 5}}};
  f.bodyPairs = {1, 3, 3, 1};
  f.bodyPairValue1 = {0.1f, 0.2f};
  f.bodyPairValue2 = {0.3f, 0.4f};
  return f;
}

// Each entry overrides one count and leaves the vectors alone. Those that index into a list need a
// model with that many records, such as full_model_file's; a shorter list would be indexed past
// its end.
const std::vector<SizingCount> kSizingCounts = {
    {"nodes", [](ModelFile& f, int32_t n) { f.nNodes = n; }},
    {"solids", [](ModelFile& f, int32_t n) { f.nSolid = n; }},
    {"shells", [](ModelFile& f, int32_t n) { f.nShell = n; }},
    {"gaps-v1", [](ModelFile& f, int32_t n) { f.nGapV1 = n; }},
    {"gaps-v2", [](ModelFile& f, int32_t n) { f.nGapV2 = n; }},
    {"trusses", [](ModelFile& f, int32_t n) { f.nTruss = n; }},
    {"truss-tables", [](ModelFile& f, int32_t n) { f.nTrussTables = n; }},
    {"truss-points", [](ModelFile& f, int32_t n) { f.trussTables[1].nPoints = n; }},
    {"kukan", [](ModelFile& f, int32_t n) { f.nKukan = n; }},
    {"load-groups", [](ModelFile& f, int32_t n) { f.nLoadGroups = n; }},
    {"curve", [](ModelFile& f, int32_t n) { f.loadGroups[1].nCurve = n; }},
    // groups 0 to 3 are of kinds 0 to 3
    {"items-kind-0", [](ModelFile& f, int32_t n) { f.loadGroups[0].nItems = n; }},
    {"items-kind-1", [](ModelFile& f, int32_t n) { f.loadGroups[1].nItems = n; }},
    {"items-kind-2", [](ModelFile& f, int32_t n) { f.loadGroups[2].nItems = n; }},
    {"items-kind-3", [](ModelFile& f, int32_t n) { f.loadGroups[3].nItems = n; }},
    {"link-groups", [](ModelFile& f, int32_t n) { f.nLinkGroups = n; }},
    {"link-nodes", [](ModelFile& f, int32_t n) { f.linkGroups[1].nLinkNodes = n; }},
    {"element-groups", [](ModelFile& f, int32_t n) { f.nElementGroups = n; }},
    {"solid-members", [](ModelFile& f, int32_t n) { f.elementGroups[1].nSolidMembers = n; }},
    {"shell-members", [](ModelFile& f, int32_t n) { f.elementGroups[1].nShellMembers = n; }},
    {"contact-pairs", [](ModelFile& f, int32_t n) { f.nContactPairs = n; }},
    {"bodies", [](ModelFile& f, int32_t n) { f.nBodies = n; }},
    {"triangles", [](ModelFile& f, int32_t n) { f.bodies[2].nTriangles = n; }},
    {"body-pairs", [](ModelFile& f, int32_t n) { f.nBodyPairs = n; }},
};

// Copies the counts as set values, so that building the result writes the record's own numbers
// even where an array is absent. The record holds no bytes from after the last section, so
// `trailing` is not filled.
ModelFile model_file_of(const BinpModel& m) {
  ModelFile f;
  f.magic.assign(m.magic, sizeof m.magic);
  f.solver_type = m.solver_type;
  f.nNodes = m.nNodes;
  f.nSolid = m.nSolid;
  f.nRubb = m.nRubb;
  f.nShell = m.nShell;
  f.nGapV1 = m.nGapV1;
  f.nGapV2 = m.nGapV2;
  f.nTruss = m.nTruss;

  // The walk is given f and m in that order, so each call pairs a vector of f with the block of
  // the same name in m. An `entries` of -1 leaves the vector empty.
  const auto copy_array = [](int64_t entries, const char*, auto& values, const auto& block) {
    values = copy_of(block, entries);
  };
  const ElementCounts counts = element_counts(m);
  for_each_array_before_control(counts, copy_array, f, m);
  f.controlBlock = m.controlBlock;
  for_each_array_after_control(counts, copy_array, f, m);

  f.nTrussTables = m.nTrussTables;
  // nTrussTables can be positive while the tables are null, as when the file has no trusses; the
  // count is then kept and no table is copied.
  if (m.trussTables && m.trussTableLen) {
    for (int32_t t = 0; t < m.nTrussTables; ++t)
      f.trussTables.push_back(
          {m.trussTableLen[t], copy_of(m.trussTables[t], 2 * int64_t{m.trussTableLen[t]})});
  }

  f.spareReal = m.spareReal;
  f.nKukan = m.nKukan;
  // The record has room for kKukanCapacity entries, so the copy stops there whatever nKukan says.
  for (int32_t i = 0; i < m.nKukan && i < kKukanCapacity; ++i) {
    f.kukanValue.push_back(m.kukanValue[i]);
    f.kukanInt.push_back(m.kukanInt[i]);
  }

  f.nLoadGroups = m.nLoadGroups;
  f.loadGroups = records_of(m.loadGroups, m.nLoadGroups);
  f.nLinkGroups = m.nLinkGroups;
  f.linkGroups = records_of(m.linkGroups, m.nLinkGroups);
  f.nElementGroups = m.nElementGroups;
  f.elementGroups = records_of(m.elementGroups, m.nElementGroups);

  f.hasBodies = m.hasBodies;
  // With no contact section the fields below it are unread in the record, so their counts stay
  // unset here, and put_binp writes nothing for them.
  if (m.hasBodies != 0) {
    f.nContactPairs = m.nContactPairs;
    f.contactPairs = copy_of(m.contactPairs, 2 * int64_t{m.nContactPairs});
    f.nBodies = m.nBodies;
    // The three arrays are parallel, entry b of each describing body b, so bodies are copied only
    // when all of them are present.
    for (int32_t b = 0; m.bodyId && m.bodyTriCount && m.bodyTriNodes && b < m.nBodies; ++b) {
      const int32_t triangles = m.bodyTriCount[b];
      f.bodies.push_back(
          {m.bodyId[b], triangles, copy_of(m.bodyTriNodes[b], 3 * int64_t{triangles})});
    }
    f.nBodyPairs = m.nBodyPairs;
    f.bodyPairs = copy_of(m.bodyPairs, 2 * int64_t{m.nBodyPairs});
    f.bodyPairValue1 = copy_of(m.bodyPairValue1, m.nBodyPairs);
    f.bodyPairValue2 = copy_of(m.bodyPairValue2, m.nBodyPairs);
  }
  return f;
}

}  // namespace model_file
