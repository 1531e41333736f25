#pragma once
// The binary model file reader.

#include <cstdint>
#include <optional>

#include "file_identity.h"
#include "model.h"

// How opening a model file for reading went. A model is a regular file
// (symlinks followed): a FIFO, pipe, device or socket cannot tell how many
// bytes it still holds, so it is refused without being read, and a FIFO is
// never waited on; a folder cannot be opened as a file.
enum class ModelFileOpen { opened, cannot_open, not_a_file };

// Opens `name` read-only; on `opened`, `fd` is the open descriptor, owned by
// the caller.
ModelFileOpen open_model_file(const char* name, int& fd);

// What the first twelve bytes of a model file say: the signature field (8
// bytes, of which the first six must read "EXE100"; the last two may hold
// anything) and the solver type (int32 at offset 8).
enum class ModelHeader {
  ok,
  not_binp,        // fewer than 8 bytes, or another signature
  no_solver_type,  // the signature field, then fewer than 4 bytes
};

// Reads the header from `fd`, open at the start of a model file, and leaves
// the descriptor after it (after the bytes read when it is short). On ok the
// signature field is in `magic` and the solver type in `solver_type`.
ModelHeader read_model_header(int fd, char (&magic)[8], int32_t& solver_type);

// Reads the whole model file `name` into `model`, which init_model cleared.
//   1  the model was read; the record is filled.
//   0  the file cannot be opened (a folder included); the record is untouched.
//  -1  the file is not a model file (also: not a regular file), is cut
//      short, announces more data than it holds, breaks the format (a
//      negative count that sizes data, a load group kind above 3, an interval
//      count outside 0..11), or memory ran out. The record owns nothing then:
//      only its signature and header counts may have changed, or it was
//      released with release_model.
// Bytes after the last item are never read. When the result is 1 and
// `read_from` is given, it is the file that was read.
int32_t read_binp(const char* name, BinpModel& model,
                  std::optional<FileIdentity>* read_from = nullptr);
