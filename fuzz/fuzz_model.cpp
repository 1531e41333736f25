// Fuzz target of the model file: the bytes are a .BINP file, read with
// read_binp and then, by the solver type in the header (0 V1, 1 V2),
// converted into a deck by the deck writer of that generation. Any other
// solver type is only read.
//
// Besides the sanitizers it checks what a reader and a deck writer promise:
//  - the reader returns 1 or -1 for a file that exists, and after -1 the
//    record owns no block;
//  - a record read whole gives back, through the model-file builder,
//    exactly the bytes it was read from (up to its last item);
//  - the boundary faces of the solids are those a plain count of every
//    triangle finds, in element and face order, and the faces selected for a
//    pressure group are those face_in_node_list accepts;
//  - a deck writer returns 1 or -1, leaves the deck channel closed, and
//    succeeds only on a readable file, with a deck that ends with the END
//    card, every line ended by CR LF, and a log that ends with the complete
//    message; its failures are logged as errors;
//  - a deck that was written whole is written again with one of its records
//    (chosen by the input's hash) failing as on a full disk: the writer then
//    returns -1, leaves exactly the records before the failed one in the deck
//    and logs the write error, with everything released on the way.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "binp_reader.h"
#include "deck_channel.h"
#include "deck_channel_testing.h"
#include "fuzz_support.h"
#include "model.h"
#include "model_file/builder.h"
#include "solv.h"
#include "surface.h"
#include "test_support.h"

namespace {

struct Files {
  std::string model = fuzz::scratch_file("model.binp");
  std::string deck = fuzz::scratch_file("model.inp");
  std::string log = fuzz::scratch_file("zandrel.log");
};

const Files& files() {
  static const Files f;
  return f;
}

// Every "\n" of the text is the end of a CR LF.
bool lines_end_with_crlf(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

using Triangle = std::array<int32_t, 3>;

// Face j of the tetrahedron, in its node order.
Triangle face_of(const int32_t* tet, int j) {
  return {tet[kFaceCorners[j][0]], tet[kFaceCorners[j][1]], tet[kFaceCorners[j][2]]};
}

Triangle sorted(Triangle t) {
  std::sort(t.begin(), t.end());
  return t;
}

void check_boundary_faces(const BinpModel& m) {
  int32_t count = 0;
  std::unique_ptr<int32_t[]> elements, nodes;
  fuzz::require(extract_surface(m.nNodes, m.nSolid, m.solidConn.get(), nullptr, &count, &elements,
                                &nodes) == 1,
                "the boundary faces of a small model can be found");

  // A face is on the boundary when no other face has its three nodes.
  std::vector<int32_t> expected_elements;
  std::vector<Triangle> expected_nodes;
  if (m.nNodes >= 1 && m.nSolid >= 1) {
    std::map<Triangle, int32_t> uses;
    for (int32_t e = 0; e < m.nSolid; ++e)
      for (int j = 0; j < 4; ++j) ++uses[sorted(face_of(&m.solidConn[4 * size_t(e)], j))];
    for (int32_t e = 0; e < m.nSolid; ++e)
      for (int j = 0; j < 4; ++j) {
        const Triangle face = face_of(&m.solidConn[4 * size_t(e)], j);
        if (uses[sorted(face)] == 1) {
          expected_elements.push_back(e);
          expected_nodes.push_back(face);
        }
      }
  }
  fuzz::require(static_cast<size_t>(count) == expected_nodes.size(),
                "the boundary has the faces a plain count finds");
  for (int32_t f = 0; f < count; ++f)
    fuzz::require(
        elements[f] == expected_elements[size_t(f)] &&
            Triangle{nodes[3 * f], nodes[3 * f + 1], nodes[3 * f + 2]} == expected_nodes[size_t(f)],
        "the boundary faces come in element and face order");

  std::vector<int32_t> selection(static_cast<size_t>(count));
  BoundaryFaceIndex index;
  fuzz::require(index.build(m.nNodes, count, nodes.get()),
                "the faces of a small model can be indexed");
  for (int32_t g = 0; g < m.nLoadGroups; ++g) {
    const LoadGroup& load = m.loadGroups[g];
    if (load.kind != 2) continue;
    const int32_t selected = index.select(load.nItems, load.itemNodes, selection.data());
    std::vector<int32_t> expected;
    for (int32_t f = 0; f < count; ++f)
      if (face_in_node_list(load.nItems, load.itemNodes, &nodes[3 * f]) == 1) expected.push_back(f);
    fuzz::require(std::vector<int32_t>(selection.begin(), selection.begin() + selected) == expected,
                  "a pressure group selects the faces face_in_node_list accepts");
  }
}

// 1 (read whole) or -1, with the record checked as described above.
int32_t read_and_check(const Files& f, const uint8_t* data, size_t size) {
  BinpModel model;
  init_model(&model);
  const int32_t read = read_binp(f.model.c_str(), model);
  fuzz::require(read == 1 || read == -1, "read_binp of an existing file returns 1 or -1");
  if (read == 1) {
    const std::string rebuilt = model_file::build_binp(model_file::model_file_of(model));
    fuzz::require(rebuilt.size() <= size && std::memcmp(rebuilt.data(), data, rebuilt.size()) == 0,
                  "a record read whole gives back the bytes it was read from");
    check_boundary_faces(model);
    release_model(&model);
  }
  fuzz::require(test_support::owned_arrays(model).empty(),
                "after a failed read or a release the record owns no block");
  return read;
}

size_t count_lines(std::string_view text) {
  size_t lines = 0;
  for (const char c : text) lines += c == '\n';
  return lines;
}

// FNV-1a: the same input always picks the same failing record.
uint64_t input_hash(const uint8_t* data, size_t size) {
  uint64_t h = 14695981039346656037u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211u;
  return h;
}

int32_t convert(const Files& f, int32_t solver_type) {
  // The log grows by every message; each run starts it afresh.
  fuzz::write_file(f.log, nullptr, 0);
  return solver_type == 0 ? write_solv1(f.model, f.deck, f.log)
                          : write_solv2(f.model, f.deck, f.log);
}

// The records of the deck written, or 0 when the conversion failed.
size_t convert_and_check(const Files& f, int32_t solver_type, int32_t read) {
  const int32_t result = convert(f, solver_type);
  fuzz::require(result == 1 || result == -1, "a deck writer returns 1 or -1");
  fuzz::require(!deck_is_open(), "a deck writer leaves the deck channel closed");
  const std::string log = fuzz::read_file(f.log);
  fuzz::require(lines_end_with_crlf(log), "every log line ends with CR LF");
  if (result == -1) {
    fuzz::require(log.find("### ERROR!!") != std::string::npos,
                  "a failed conversion logs an error");
    return 0;
  }
  fuzz::require(read == 1, "a deck is written only from a readable model file");
  fuzz::require(log.ends_with("--- DATA CONVERTER COMPLETE ---\r\n\r\n\r\n"),
                "a written deck is logged as complete");
  const std::string deck = fuzz::read_file(f.deck);
  fuzz::require(deck.ends_with("END  \r\n"), "a written deck ends with the END card");
  fuzz::require(lines_end_with_crlf(deck), "every deck line ends with CR LF");
  return count_lines(deck);
}

void convert_with_failed_record(const Files& f, int32_t solver_type, int64_t failing) {
  deck_arm_faults({.failing_record = failing});
  const int32_t result = convert(f, solver_type);
  deck_arm_faults({});
  fuzz::require(result == -1, "a deck writer reports a failed record write");
  fuzz::require(!deck_is_open(), "a failed deck writer leaves the deck channel closed");
  fuzz::require(count_lines(fuzz::read_file(f.deck)) == static_cast<size_t>(failing - 1),
                "a failed deck keeps exactly the records before the failed one");
  fuzz::require(
      fuzz::read_file(f.log).ends_with("\r\n### ERROR!! ###\r\nOT-NAME is Write-Error !\r\n\r\n"),
      "a failed record write is logged as a write error");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Files& f = files();
  fuzz::write_file(f.model, data, size);
  const int32_t read = read_and_check(f, data, size);

  int32_t solver_type = -1;
  if (size >= 12) std::memcpy(&solver_type, data + 8, sizeof solver_type);
  if (solver_type != 0 && solver_type != 1) return 0;
  if (const size_t records = convert_and_check(f, solver_type, read); records > 0)
    convert_with_failed_record(f, solver_type,
                               static_cast<int64_t>(1 + input_hash(data, size) % records));
  return 0;
}
