#include "version_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "file_fixture.h"

namespace {

struct Case {
  std::string text;
  int edition;
  const char* version;
  std::optional<std::string> revision;  // the characters after "(rev."
};

const Case kCases[] = {
    // The edition: the fourth word's prefix, case-sensitive, first keyword wins.
    {"a b c orvanix\nversion11.0 (rev.005)\n", 1, "11.0", "005"},
    {"a b c orvanix-x\n", 1, "unknown", std::nullopt},
    {"a b c orvanix2 more words\n", 1, "unknown", std::nullopt},
    {"a b c Orvanix\n", 0, "unknown", std::nullopt},
    {"a  b\tc   pelsinor\n", 2, "unknown", std::nullopt},
    {"a b c quardane\n", 3, "unknown", std::nullopt},
    {"a b c rethelx\n", 4, "unknown", std::nullopt},
    {"a b orvanix\n", 0, "unknown", std::nullopt},      // three words only
    {"a b c orvani\n", 0, "unknown", std::nullopt},     // shorter than the keyword
    {"a b c d orvanix\n", 0, "unknown", std::nullopt},  // fifth word does not count
    // The version and the revision characters.
    {"x\nversion (rev.005)\n", 0, "", "005"},
    {"x\nver11.0 (rev.005)\n", 0, "unknown", "005"},
    {"x\nversion11.0 rev.005\n", 0, "11.0", std::nullopt},
    {"x\nversion11.0 (rev.-01)\n", 0, "11.0", "-01"},
    {"x\nversion11.0 (rev.1234)\n", 0, "11.0", "123"},
    {"x\nversion11.0 (rev.5)\n", 0, "11.0", "5)"},
    {"x\nversion11.0 (rev.\n", 0, "11.0", ""},
    {"x\n  version11.0   (rev.007) tail\n", 0, "11.0", "007"},
    {"x\nversion11.0\n", 0, "11.0", std::nullopt},
    {"x\n(rev.005)\n", 0, "unknown", std::nullopt},  // the revision is the second word
    {"x\nversion11.0 (rev.005)\nversion12.0 (rev.009)\n", 0, "11.0", "005"},
    // Short files.
    {"", 0, "unknown", std::nullopt},
    {"a b c rethel", 4, "unknown", std::nullopt},
    {"a b c orvanix\n\nversion11.0 (rev.005)\n", 1, "unknown", std::nullopt},
    // CR LF line ends read as one line end.
    {"a b c orvanix\r\nversion11.0 (rev.005)\r\n", 1, "11.0", "005"},
    // The rest of a first line longer than 499 characters is read as line 2.
    {"a b c orvanix " + std::string(485, 'x') + "version2.0 (rev.002)\nversion1.0 (rev.001)\n", 1,
     "2.0", "002"},
    {"a b c orvanix " + std::string(484, 'x') + "\nversion1.0 (rev.001)\n", 1, "1.0", "001"},
    {"a b c orvanix " + std::string(484, 'x') + "\r\nversion1.0 (rev.001)\r\n", 1, "1.0", "001"},
    // Only 499 characters of line 2 are read.
    {"x\n" + std::string(485, ' ') + "version1.0 (rev.001)\n", 0, "1.0", std::nullopt},
    // Bytes beyond ASCII are word characters like any other.
    {"\xE7\x89\x88 b c rethel\nversion\xE2\x91\xA0 (rev.0\xE2\x91\xA0)\n", 4, "\xE2\x91\xA0",
     "0\xE2\x91"},
};

TEST(VersionFile, ParsesEditionVersionAndRevisionCharacters) {
  for (const Case& c : kCases) {
    const VersionFileText text = ParseVersionFile(c.text);
    EXPECT_EQ(text.Edition, c.edition) << c.text;
    EXPECT_EQ(text.Version, c.version) << c.text;
    EXPECT_EQ(text.RevisionChars, c.revision) << c.text;
  }
}

// Every cut of a file is read without fault, and gives fields of the cut text.
TEST(VersionFile, EveryCutIsReadCleanly) {
  const std::string full = "VELDRIMANO KOSTEV for orvanix\r\nversion11.0 (rev.005)\r\n";
  for (size_t n = 0; n <= full.size(); ++n) {
    const VersionFileText text = ParseVersionFile(std::string_view(full).substr(0, n));
    EXPECT_EQ(text.Edition, n >= 29 ? 1 : 0) << n;
    EXPECT_LE(text.RevisionChars.value_or("").size(), 3u);
  }
}

TEST(VersionFile, ReadsOnlyAPlainFile) {
  file_fixture::ScratchFolder dir, outside;
  const FolderRoot root(dir.folder());
  file_fixture::write_file(dir.at("version"), "a b c pelsinor\nversion11.0 (rev.005)\n");
  std::filesystem::create_directories(dir.at("folder"));
  ASSERT_EQ(::mkfifo(dir.at("pipe").c_str(), 0600), 0);
  file_fixture::write_file(outside.at("version"), "a b c pelsinor\nversion11.0 (rev.005)\n");
  std::filesystem::create_symlink(outside.at("version"), dir.at("outside"));

  VersionFileText text;
  ASSERT_TRUE(ReadVersionFile(root, "version", text));
  EXPECT_EQ(text.Edition, 2);
  EXPECT_EQ(text.Version, "11.0");
  EXPECT_EQ(text.RevisionChars, "005");

  const FolderRoot process("/proc/self/");  // its "mem" is a regular file whose reads fail
  const struct {
    const FolderRoot& root;
    const char* name;
  } cases[] = {
      {root, "missing"}, {root, "folder"}, {root, "pipe"}, {root, "outside"}, {process, "mem"}};
  for (const auto& c : cases) {
    VersionFileText untouched;
    untouched.Version = "kept";
    EXPECT_FALSE(ReadVersionFile(c.root, c.name, untouched)) << c.name;
    EXPECT_EQ(untouched.Version, "kept");
  }

  std::filesystem::permissions(dir.at("version"), std::filesystem::perms(0200));
  file_fixture::AsUnprivilegedUser as_user;
  EXPECT_FALSE(ReadVersionFile(root, "version", text));
}

// The file reader takes the first two lines of a file of any size, also of
// one that ends without a line end or whose first line is longer than a block.
TEST(VersionFile, FileReaderTakesTheFirstTwoLines) {
  const std::string lines = "a b c quardane\r\nversion11.0 (rev.005)";
  const Case cases[] = {
      {lines, 3, "11.0", "005"},
      {lines + "\r\n" + std::string(size_t{1} << 21, 'x') + "\n", 3, "11.0", "005"},
      // line 2 is the next 499 of the blanks
      {"a b c rethel" + std::string(100'000, ' ') + "\r\nversion2 (rev.002)\r\n", 4, "unknown",
       std::nullopt},
  };
  file_fixture::ScratchFolder dir;
  for (const Case& c : cases) {
    file_fixture::write_file(dir.at("version"), c.text);
    VersionFileText text;
    ASSERT_TRUE(ReadVersionFile(FolderRoot(dir.folder()), "version", text));
    EXPECT_EQ(text.Edition, c.edition) << c.text.size();
    EXPECT_EQ(text.Version, c.version) << c.text.size();
    EXPECT_EQ(text.RevisionChars, c.revision) << c.text.size();
  }
}

}  // namespace
