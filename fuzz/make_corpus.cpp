// Makes the seed corpora of the fuzz targets:
//   make_corpus FOLDER          writes FOLDER/model, FOLDER/update_ini and
//                               FOLDER/version_file (seed files only)
//   make_corpus --check FOLDER  exit status 1 when a seed there is missing or
//                               differs from what this program makes
// Model seeds come from the model-file builder: the full model of
// both generations, two small blocks of the example models, one variant per card and load kind, the
// contact section, truncated files and counts that announce more than the file holds. Text seeds
// are small description and version files, the odd lines included. Inputs the fuzzers found are
// kept beside the seeds under names of their own
// ("finding-..."); this program neither writes nor checks them.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "block_model.h"
#include "model_file/builder.h"

namespace {

using model_file::BodyRecord;
using model_file::ElementGroupRecord;
using model_file::LinkGroupRecord;
using model_file::LoadGroupRecord;
using model_file::ModelFile;
using model_file::TrussTableRecord;

// The largest 32-bit count. Together with -1 it is what the last loop of model_seeds puts into the
// sizing counts.
constexpr int32_t kHuge = std::numeric_limits<int32_t>::max();

// One corpus file. The name becomes the file name beneath the corpus folder as it stands, so two
// seeds of one corpus must not share a name. The bytes may hold NULs.
struct Seed {
  std::string name;
  std::string bytes;
};

// ---- model files ----

// Six nodes and three tetrahedra (two share a face), with the full model's
// control block and extra arrays, and nothing else.
ModelFile mesh(int32_t solver_type) {
  const ModelFile full = model_file::full_model_file();
  ModelFile f;
  // add_both overwrites this value, so the argument of mesh matters only for models that are
  // handed to add directly.
  f.solver_type = solver_type;
  f.nodeXyz = full.nodeXyz;
  f.solidAttr1 = full.solidAttr1;
  f.solidAttr2 = full.solidAttr2;
  f.solidConn = full.solidConn;
  f.controlBlock = full.controlBlock;
  f.solidExtra = full.solidExtra;
  f.kukanValue = full.kukanValue;
  f.kukanInt = full.kukanInt;
  return f;
}

// Kinds up to 1, negative ones included, get six columns with one value per node: for two nodes,
// column 2 holds 2.0 and 2.25. Kind 2 gets a pressure only, kind 3 two directions and a single
// column (1.5, 2.5), and kind 4 keeps its nodes without values. An empty node list leaves all the
// columns empty.
LoadGroupRecord load_of_kind(int32_t kind, std::vector<int32_t> nodes) {
  LoadGroupRecord g;
  g.kind = kind;
  g.curveTime = {0, 1, 2};
  g.curveValue = {0, 0.5, 1};
  g.itemNodes = nodes;
  const size_t n = nodes.size();
  if (kind <= 1) {
    for (int k = 0; k < 6; ++k)
      for (size_t i = 0; i < n; ++i) g.itemValues[k].push_back(k + 0.25f * static_cast<float>(i));
  } else if (kind == 2) {
    g.pressure = 2.5f;
  } else if (kind == 3) {
    g.dirA = 1;
    g.dirB = 3;
    for (size_t i = 0; i < n; ++i) g.itemValues[0].push_back(1.5f + static_cast<float>(i));
  }
  return g;
}

// The full model's shells, gaps and trusses on the mesh.
void add_shells(ModelFile& f, const ModelFile& full) {
  f.shellAttr1 = full.shellAttr1;
  f.shellAttr2 = full.shellAttr2;
  f.shellConn = full.shellConn;
  f.shellThickness = full.shellThickness;
  f.shellExtra = full.shellExtra;
}

void add_contact(ModelFile& f, const ModelFile& full) {
  // The flag is set apart from the lists, so a seed can also announce bodies and leave the list
  // empty.
  f.hasBodies = 1;
  f.contactPairs = full.contactPairs;
  f.bodies = full.bodies;
  f.bodyPairs = full.bodyPairs;
  f.bodyPairValue1 = full.bodyPairValue1;
  f.bodyPairValue2 = full.bodyPairValue2;
}

// The full model fit for a V1 deck: no pressure or directional nodes.
ModelFile full_v1() {
  ModelFile f = model_file::full_model_file();
  f.solver_type = 0;
  std::vector<LoadGroupRecord> loads;
  for (LoadGroupRecord g : f.loadGroups) {
    // Nodes and values are cleared together so that no value is left without its node. The group
    // itself stays, with its kind and curve. g is a copy, which is why the groups are collected in
    // a new list.
    if (g.kind == 2 || g.kind == 3) {
      g.itemNodes.clear();
      g.itemValues = {};
    }
    loads.push_back(g);
  }
  f.loadGroups = loads;
  return f;
}

std::vector<Seed> model_seeds() {
  const ModelFile full = model_file::full_model_file();
  std::vector<Seed> seeds;
  // Builds the file bytes at once, so a model may be changed and added again under another name.
  const auto add = [&](const std::string& name, const ModelFile& f) {
    seeds.push_back({name, model_file::build_binp(f)});
  };
  // Takes its own copy and sets both solver types in turn; whatever type the caller's model had is
  // lost, and the caller's model stays unchanged.
  const auto add_both = [&](const std::string& name, ModelFile f) {
    f.solver_type = 0;
    add(name + "-v1", f);
    f.solver_type = 1;
    add(name + "-v2", f);
  };

  // Whole models.
  ModelFile empty;
  add_both("empty", empty);
  add("full-v2", full);
  ModelFile full_v2 = full;
  // The group is taken off by position, so this seed depends on that group being the last of the
  // full model.
  full_v2.loadGroups.pop_back();  // the negative kind, which V2 counts as a failure
  add("full-v2-written", full_v2);
  add("full-v1", full_v1());
  // Unlike full_v1, this keeps the nodes of the pressure and directional groups under solver type
  // 0.
  ModelFile refused_v1 = full;
  refused_v1.solver_type = 0;
  add("full-v1-pressure-nodes", refused_v1);
  ModelFile other_type = full;
  other_type.solver_type = 7;
  add("full-solver-type-7", other_type);
  ModelFile bad_magic = empty;
  // The explicit length keeps the two NULs; built from the literal alone, the string would end
  // after six characters.
  bad_magic.magic = std::string("EXE10X\0\0", 8);
  add("bad-magic", bad_magic);
  ModelFile trailing = empty;
  trailing.trailing = "bytes after the last item";
  add_both("trailing-bytes", trailing);

  // Small blocks of the example models: meshes with real boundaries.
  BlockOptions column;
  column.nx = 1;
  column.ny = 1;
  column.nz = 2;
  column.pressure_on_whole_boundary = true;
  add("block-1x1x2-whole-boundary-pressure-v2", block_model(column));
  BlockOptions block_v1;
  block_v1.nx = 2;
  block_v1.ny = 1;
  block_v1.nz = 1;
  // Here 1 goes with the V1 name, whereas in solver_type 0 does.
  block_v1.generation = 1;
  add("block-2x1x1-v1", block_model(block_v1));

  // One card kind at a time.
  add_both("mesh", mesh(0));
  ModelFile shells = mesh(0);
  add_shells(shells, full);
  add_both("shells", shells);
  // add_both sets the V1 gap arrays under both solver types, so one of the two seeds has them on a
  // V2 model; gaps2 below does the reverse.
  ModelFile gaps1 = mesh(0);
  gaps1.gapV1Nodes = full.gapV1Nodes;
  gaps1.gapV1Value = full.gapV1Value;
  gaps1.gapV1Vector = full.gapV1Vector;
  gaps1.gapV1Vector2 = full.gapV1Vector2;
  gaps1.gapV1Value2 = full.gapV1Value2;
  add_both("gaps-v1", gaps1);
  ModelFile gaps2 = mesh(1);
  gaps2.gapV2Data = full.gapV2Data;
  gaps2.gapV2Value1 = full.gapV2Value1;
  gaps2.gapV2Value2 = full.gapV2Value2;
  add_both("gaps-v2", gaps2);
  ModelFile trusses = mesh(1);
  trusses.trussTableNo = full.trussTableNo;
  trusses.trussNodes = full.trussNodes;
  trusses.trussTables = full.trussTables;
  add_both("trusses", trusses);
  // The trusses still carry their table numbers, but no table is left for these to refer to.
  ModelFile no_tables = trusses;
  no_tables.trussTables.clear();
  add_both("trusses-no-tables", no_tables);
  ModelFile tables_without_trusses = mesh(1);
  // The count is set by hand here: two tables are announced while the table list is empty.
  tables_without_trusses.nTrussTables = 2;
  add_both("tables-without-trusses", tables_without_trusses);
  ModelFile kukan = mesh(0);
  kukan.kukanValue.assign(11, 0.125);
  kukan.kukanInt.assign(11, 4);
  add_both("kukan-11", kukan);
  // The same model grows from 11 to 12 entries, so the seed with 11 has to be added before this
  // line.
  kukan.kukanValue.push_back(1);
  kukan.kukanInt.push_back(1);
  add_both("kukan-12", kukan);
  ModelFile kukan_negative = mesh(0);
  // Only the count changes; the kukan arrays copied by mesh stay in the model.
  kukan_negative.nKukan = -1;
  add_both("kukan-negative", kukan_negative);
  ModelFile links = mesh(0);
  links.linkGroups = full.linkGroups;
  links.linkGroups.push_back({{}, {}, {9, 9, 9, 9, 9, 9}});
  links.linkGroups.push_back({{}, {5}, {-1, 2147483, 7, 0, 0, 1}});
  add_both("links", links);
  ModelFile groups = mesh(1);
  add_shells(groups, full);
  groups.elementGroups = full.elementGroups;
  // Ten more groups; g % 3 runs 0, 1, 2, 0 and so on, which stays within the three tetrahedra of
  // the mesh.
  for (int g = 0; g < 10; ++g)
    groups.elementGroups.push_back({g, {}, {}, {0.5f, 0, -1}, {g % 3}, {}});
  add_both("element-groups", groups);
  ModelFile member_out = groups;
  // Members count from 0 and the mesh has three tetrahedra, so 3 is the first number past the end.
  member_out.elementGroups[0].solidMembers = {3};
  add_both("element-group-solid-out-of-range", member_out);
  ModelFile shell_out = groups;
  shell_out.elementGroups[0].shellMembers = {-1};
  add_both("element-group-shell-out-of-range", shell_out);
  ModelFile shell_members_no_shells = mesh(1);
  // The mesh has no shells at all, so both shell members, 5 and -7, point at nothing. The seed
  // goes through add, which keeps the solver type 1 given to mesh.
  shell_members_no_shells.elementGroups = {{1, {}, {}, {}, {0}, {5, -7}}};
  add("element-group-shell-members-no-shells-v2", shell_members_no_shells);
  ModelFile rubber = mesh(1);
  // Three equals the number of tetrahedra; the next two seeds reuse the model with one more than
  // that and with a negative count.
  rubber.nRubb = 3;
  add("rubber-all-v2", rubber);
  rubber.nRubb = 4;
  add("rubber-over-v2", rubber);
  rubber.nRubb = -1;
  add("rubber-negative-v2", rubber);

  // One load kind at a time; the pressure group covers the whole boundary.
  const std::vector<int32_t> all_nodes = {0, 1, 2, 3, 4, 5};
  for (const int32_t kind : {0, 1, 2, 3, -1, 4}) {
    ModelFile f = mesh(1);
    // The kind goes into the name with its sign, so -1 gives "load-kind--1-v1" and
    // "load-kind--1-v2".
    f.loadGroups = {load_of_kind(kind, all_nodes)};
    add_both("load-kind-" + std::to_string(kind), f);
  }
  ModelFile no_items = mesh(0);
  for (const int32_t kind : {0, 1, 2, 3}) no_items.loadGroups.push_back(load_of_kind(kind, {}));
  add_both("loads-without-items", no_items);
  ModelFile between = mesh(1);
  // The negative kind stands between two ordinary groups, so what happens to the group after it is
  // exercised too.
  between.loadGroups = {load_of_kind(0, {1}), load_of_kind(-3, {2}), load_of_kind(2, {0, 1, 2})};
  add("load-negative-kind-between-v2", between);
  ModelFile long_curve = mesh(0);
  LoadGroupRecord curve = load_of_kind(0, {1, 2});
  // load_of_kind already gave the points 0, 1 and 2; the 17 added here make 20.
  for (int i = 3; i < 20; ++i) {
    curve.curveTime.push_back(i);
    curve.curveValue.push_back(1.0 / i);
  }
  long_curve.loadGroups = {curve};
  add_both("load-curve-20-points", long_curve);

  // The contact section, whole and in parts.
  ModelFile contact = mesh(0);
  add_contact(contact, full);
  add_both("contact", contact);
  ModelFile pairs_only = mesh(0);
  // Bodies are flagged and the body pairs are kept, but the list of bodies they belong to stays
  // empty.
  pairs_only.hasBodies = 1;
  pairs_only.contactPairs = full.contactPairs;
  pairs_only.bodyPairs = full.bodyPairs;
  pairs_only.bodyPairValue1 = full.bodyPairValue1;
  pairs_only.bodyPairValue2 = full.bodyPairValue2;
  add_both("contact-pairs-without-bodies", pairs_only);
  ModelFile bodies_only = mesh(0);
  add_contact(bodies_only, full);
  bodies_only.contactPairs.clear();
  // The count is negative although the list is empty, while the bodies and body pairs remain.
  bodies_only.nContactPairs = -5;
  bodies_only.bodies.push_back({4, -2, {}});
  add_both("contact-bodies-without-pairs", bodies_only);

  // The full model cut short at several points.
  const std::string whole = model_file::build_binp(full);
  // The last three cuts follow the size of the full model, and the size is part of the name. When
  // the full model changes, those seeds get new names, and the files under the old names stay in
  // the folder until someone deletes them. The size_t braces give the list one element type.
  for (const size_t cut : {size_t{0}, size_t{5}, size_t{8}, size_t{11}, size_t{39}, size_t{40},
                           size_t{200}, whole.size() / 2, whole.size() - 5, whole.size() - 1})
    seeds.push_back({"full-v2-cut-" + std::to_string(cut), whole.substr(0, cut)});
  const std::string minimal = model_file::build_binp(empty);
  // Cut bytes are pushed directly, because add accepts only a model to build from.
  seeds.push_back({"empty-v1-cut-279", minimal.substr(0, 279)});

  // Counts that announce far more than the file holds, and negative ones.
  const auto oversized = [&](const std::string& name,
                             const std::function<void(ModelFile&)>& change) {
    // Each seed starts from a fresh copy of the full model, so just one count is wrong in it.
    ModelFile f = full;
    change(f);
    add(name, f);
  };
  // A count added to kSizingCounts gets its two seeds here without further work, for example
  // "count-NAME-huge" and "count-NAME-negative".
  for (const int32_t n : {kHuge, -1})
    for (const auto& count : model_file::kSizingCounts)
      oversized(std::string("count-") + count.name + (n < 0 ? "-negative" : "-huge"),
                [&](ModelFile& f) { count.set(f, n); });
  return seeds;
}

// ---- text files ----

std::string lines(const std::vector<std::string>& text, const char* end = "\n") {
  // The line end also follows the last line, so a text without a final line end has to be written
  // out by hand. Lines are std::string, so a NUL inside one survives.
  std::string out;
  for (const std::string& line : text) out += line + end;
  return out;
}

std::vector<Seed> update_ini_seeds() {
  // A count is followed by that many entry lines: two folders, two new files and one replacement.
  const std::vector<std::string> typical = {
      "# update 11.0 rev.5",
      "ZR_OSTYPE 2",
      "ZR_VERSION 11.0",
      "ZR_REVISION 5",
      "ZR_EDITION 1",
      "ZR_DIR 2",
      "bin\\new",
      "bin\\new\\sub",
      "ZR_NEW 2",
      "bin\\new\\a.dll",
      "bin\\new\\sub\\b.dat",
      "ZR_UPD 1",
      "bin\\pc11_64\\korvo.exe",
      "ZR_END",
  };
  std::vector<Seed> seeds;
  seeds.push_back({"typical", lines(typical)});
  seeds.push_back({"typical-crlf", lines(typical, "\r\n")});
  seeds.push_back({"typical-cr", lines(typical, "\r")});
  seeds.push_back({"empty", ""});
  seeds.push_back(
      {"server-edition", lines({"ZR_OSTYPE 1", "ZR_VERSION 10.2 beta", "ZR_REVISION 12",
                                "ZR_EDITION 4", "ZR_UPD 2", "DFORMD.DLL", "libmmd.dll"})});
  // The odd numbers include -2147483649, one below the smallest 32-bit integer, and one of twenty
  // digits, too long even for 64 bits.
  seeds.push_back(
      {"short-and-odd-lines",
       lines({"ZR_E", "ZR_", "     ", "  # not a comment", "\tZR_OSTYPE\t1", "zr_dir 1",
              "ZR_OSTYPE=1", "ZR_REVISION 12abc", "ZR_EDITION -x", "ZR_VERSION", "ZR_REVISION +7",
              "ZR_OSTYPE -2147483649", "ZR_EDITION 99999999999999999999"})});
  // The long words begin with real keys (ZR_DIRS with ZR_DIR, ZR_ENDING with ZR_END), so matching
  // by prefix and matching whole words give different results.
  seeds.push_back({"key-prefixes", lines({"ZR_DIRS 2", "a", "b", "ZR_UPDATE 2", "ZR_NEW 1", "c",
                                          "ZR_ENDING", "ZR_UPD 1", "d"})});
  // The count of 4 covers the comment, the empty line, ZR_END and the padded line; ZR_OSTYPE is
  // the first line after the entries.
  seeds.push_back({"entries-look-like-keys", lines({"ZR_NEW 4", "# comment entry", "", "ZR_END",
                                                    "  padded entry  ", "ZR_OSTYPE 2"})});
  seeds.push_back({"keys-after-end", lines({"ZR_DIR 1", "x", "ZR_END", "ZR_NEW 1", "y"})});
  // The second ZR_DIR announces fewer entries than the first, and the last one has a count that is
  // not a number.
  seeds.push_back({"repeated-keys", lines({"ZR_DIR 2", "a", "b", "ZR_DIR 1", "c", "ZR_VERSION 1",
                                           "ZR_VERSION 2", "ZR_DIR x", "d"})});
  seeds.push_back({"counts-negative", lines({"ZR_DIR -2", "ZR_NEW 1", "n", "ZR_UPD -2147483648"})});
  seeds.push_back({"count-past-end", lines({"ZR_UPD 5", "a", "b"})});
  // The first count is the largest 32-bit integer and reaches over the ZR_NEW line; the second
  // does not fit 32 bits.
  seeds.push_back(
      {"count-huge", lines({"ZR_DIR 2147483647", "a", "b", "ZR_NEW 99999999999", "c"})});
  // The 103 entries run from f0 to f102. The key after them shows whether reading goes on at the
  // right line.
  std::vector<std::string> many = {"ZR_NEW 103"};
  for (int i = 0; i < 103; ++i) many.push_back("f" + std::to_string(i));
  many.push_back("ZR_UPD 1");
  many.push_back("last");
  seeds.push_back({"count-over-100", lines(many)});
  // Without their line ends the long lines have 611, 520 and 510 characters.
  seeds.push_back(
      {"long-lines", lines({"ZR_VERSION " + std::string(600, 'v'), "ZR_DIR 2",
                            std::string(520, 'e'), "ZR_NEW 1", std::string(509, 'n') + "x"})});
  // Eight entries to match the count. The last one needs its explicit length, or it would end at
  // the NUL; "..c" merely begins with two dots and is an ordinary name.
  seeds.push_back(
      {"unsafe-entries", lines({"ZR_NEW 8", "..\\x", "/etc/passwd", "a/../../x", "a\\..\\b", "..",
                                ".", "a/./b/..c", std::string("nul\0byte", 8)})});
  seeds.push_back({"no-line-end-at-end", "ZR_DIR 1\nlast-entry"});
  return seeds;
}

std::vector<Seed> version_file_seeds() {
  std::vector<Seed> seeds;
  const char* editions[] = {"orvanix", "pelsinor", "quardane", "rethel", "Orvanix", "orvanix-x"};
  // The edition is the fourth word of the first line. After the four plain names come one with a
  // capital and one with a suffix; "three-words" below has no fourth word.
  for (const char* e : editions)
    seeds.push_back({std::string("edition-") + e,
                     lines({std::string("VELDRIMANO KOSTEV for ") + e, "version11.0 (rev.005)"})});
  seeds.push_back({"crlf", lines({"a b c rethel", "version10.2 (rev.012)"}, "\r\n")});
  const char* second[] = {
      "version (rev.005)",     "ver11.0 (rev.005)",     "version11.0 rev.005",
      "version11.0 (rev.-01)", "version11.0 (rev.5)",   "version11.0 (rev.1234)",
      "version11.0 (rev.)",    "version11.0 (rev.+12)", "  version11.0\t(rev.007) more"};
  int n = 0;
  // Names go by position, so "(rev.1234)" is line2-5. A new line belongs at the end of the list,
  // otherwise the seeds after it are renamed.
  for (const char* line : second)
    seeds.push_back({"line2-" + std::to_string(n++), lines({"a b c orvanix", line})});
  seeds.push_back({"empty", ""});
  seeds.push_back({"one-line", "a b c pelsinor\n"});
  seeds.push_back({"three-words", lines({"a b c", "version1 (rev.001)"})});
  seeds.push_back({"long-first-line", std::string(600, 'w') + "\nversion9 (rev.009)\n"});
  // The line feed is byte 499 here and byte 500 in the next seed, with the carriage return one
  // byte before it.
  seeds.push_back({"crlf-at-limit", std::string(497, 'x') + "\r\nversion9 (rev.009)\r\n"});
  seeds.push_back({"cr-before-limit", std::string(498, 'x') + "\r\nversion9 (rev.009)\n"});
  return seeds;
}

struct Corpus {
  const char* folder;
  std::vector<Seed> seeds;
};

// Writing and checking both take their seeds from here. The check compares bytes, so the seeds
// must come out the same on every run: nothing random or time-dependent may go into them.
std::vector<Corpus> corpora() {
  return {{"model", model_seeds()},
          {"update_ini", update_ini_seeds()},
          {"version_file", version_file_seeds()}};
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

int write_corpora(const std::filesystem::path& root) {
  for (const Corpus& c : corpora()) {
    const std::filesystem::path folder = root / c.folder;
    std::filesystem::create_directories(folder);
    for (const Seed& s : c.seeds) {
      // Binary mode keeps the line ends as the seeds have them, and an older, longer file is cut
      // to the new content.
      std::ofstream out(folder / s.name, std::ios::binary | std::ios::trunc);
      out.write(s.bytes.data(), static_cast<std::streamsize>(s.bytes.size()));
      if (!out) {
        std::fprintf(stderr, "make_corpus: cannot write %s\n", (folder / s.name).c_str());
        // Stops at the first failure; seeds written before it stay.
        return 1;
      }
    }
  }
  return 0;
}

// Goes on after a difference so that one run lists every stale seed. Other files in the folder are
// not noticed.
int check_corpora(const std::filesystem::path& root) {
  int stale = 0;
  for (const Corpus& c : corpora())
    for (const Seed& s : c.seeds) {
      const std::filesystem::path path = root / c.folder / s.name;
      // The test for a regular file has to come first: without it, a missing "empty" seed would
      // compare equal to its empty bytes.
      if (!std::filesystem::is_regular_file(path) || file_bytes(path) != s.bytes) {
        std::fprintf(stderr, "make_corpus: %s is missing or differs\n", path.c_str());
        ++stale;
      }
    }
  if (stale > 0)
    std::fprintf(stderr, "make_corpus: run 'make_corpus %s' to renew the seeds\n", root.c_str());
  return stale > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A lone --check falls through to the usage text instead of being taken as a folder to write to.
  if (argc == 2 && std::strcmp(argv[1], "--check") != 0) return write_corpora(argv[1]);
  if (argc == 3 && std::strcmp(argv[1], "--check") == 0) return check_corpora(argv[2]);
  std::fprintf(stderr, "usage: make_corpus FOLDER | make_corpus --check FOLDER\n");
  // Wrong usage gives 2, which keeps it apart from the 1 of a stale or unwritable corpus.
  return 2;
}
