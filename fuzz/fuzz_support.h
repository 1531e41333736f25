#pragma once
// What the fuzz targets share: a scratch folder of the process for the files
// a target writes, whole-file helpers, and the check that ends a run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// A folder of this process, made on first use under $TMPDIR (else /tmp) and
// removed with its files when the process ends normally. Each target writes a
// fixed set of names in it, so nothing piles up however long it runs.
const std::string& scratch_folder();

// The file `name` in the scratch folder.
std::string scratch_file(const char* name);

// Replaces the file's contents; aborts when it cannot.
void write_file(const std::string& path, const uint8_t* data, size_t size);

// The file's bytes ("" when it cannot be read).
std::string read_file(const std::string& path);

// A finding: when `holds` is false, names the broken property on stderr and
// aborts, which the fuzzer records as a crash with its input.
void require(bool holds, const char* property);

}  // namespace fuzz
