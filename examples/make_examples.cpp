// Writes the example model files of the demo into a folder:
//   make_examples FOLDER
// block-v1.BINP   a V1 model: 3 x 2 x 2 cubes of tetrahedra, shells, gaps,
//                 force and held nodes, links, contact
// block-v2.BINP   the same block for V2: its top layer rubber, V2 gaps,
//                 trusses with two tables, all four load kinds (the pressure
//                 on the top face), element groups with velocities
// column-v2.BINP  a V2 column of 2 x 2 x 6 cubes under pressure on its whole
//                 boundary
// update/         the example update of the installer: an update package and
//                 a product folder that it fits and one that it does not

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "block_model.h"
#include "example_update.h"

namespace {

bool write_model(const std::filesystem::path& path, const BlockOptions& options) {
  const std::string bytes = model_file::build_binp(block_model(options));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_examples: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_examples FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);

  BlockOptions block;
  block.nx = 3;
  block.ny = 2;
  block.nz = 2;
  BlockOptions block_v1 = block;
  block_v1.generation = 1;
  BlockOptions column;
  column.nx = 2;
  column.ny = 2;
  column.nz = 6;
  column.edge = 5;
  column.pressure_on_whole_boundary = true;

  const bool models = write_model(folder / "block-v1.BINP", block_v1) &&
                      write_model(folder / "block-v2.BINP", block) &&
                      write_model(folder / "column-v2.BINP", column);
  if (!models) return 1;
  std::string error;
  if (!example_update::write(folder / "update", error)) {
    std::fprintf(stderr, "make_examples: cannot write %s\n", error.c_str());
    return 1;
  }
  std::printf("%s: the example update: %s/, %s/, %s/\n", (folder / "update").c_str(),
              example_update::kPackage, example_update::kProductFits,
              example_update::kProductDoesNotFit);
  return 0;
}
