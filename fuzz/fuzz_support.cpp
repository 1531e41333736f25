/*
 * Gives a fuzz target whole-file access to one temporary folder per process. The first path asked
 * for makes the folder, and later paths are built on it. A failed write step goes through require
 * and aborts the run, while a failed read only shows as missing bytes.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fuzz {

namespace {

struct ScratchFolder {
  std::string path;

  ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zr-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so path is copied from name only afterwards.
    require(::mkdtemp(name.data()) != nullptr, "the scratch folder can be made");
    path = name;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& scratch_folder() {
  // Removed by the static's destructor at normal exit; abort skips that, so a crashed run leaves
  // its folder behind.
  static const ScratchFolder folder;
  return folder.path;
}

std::string scratch_file(const char* name) { return scratch_folder() + "/" + name; }

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  require(fd >= 0, "a scratch file can be written");
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    require(n > 0, "a scratch file can be written");
    // write may take fewer bytes than asked; the loop continues with the rest.
    done += static_cast<size_t>(n);
  }
  require(::close(fd) == 0, "a scratch file can be written");
}

std::string read_file(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // An error ends the loop like the end of the file, keeping the bytes read so far.
    if (n <= 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return bytes;
}

void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: property broken: %s\n", property);
  std::abort();
}

}  // namespace fuzz
