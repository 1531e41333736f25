#include "update_ini.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

#include "file_fixture.h"

namespace {

// The fields in one line: "os 2 ver 11.0 rev 5 ed 1 dir 1[a] new 0[] upd 2[x|y]".
std::string Describe(const UpdateDescription& u) {
  std::string text = "os " + std::to_string(u.UpdOsType) + " ver " + u.UpdVersion + " rev " +
                     std::to_string(u.UpdRevision) + " ed " + std::to_string(u.UpdEdition);
  const std::pair<const char*, const FileList*> lists[] = {
      {"dir", &u.DirList}, {"new", &u.NewList}, {"upd", &u.UpdList}};
  for (const auto& [name, list] : lists) {
    text += std::string(" ") + name + " " + std::to_string(list->Count) + "[";
    for (int i = 0; i < UsedEntries(*list); ++i) text += (i ? "|" : "") + list->Names[i];
    text += "]";
  }
  return text;
}

UpdateDescription Read(const std::string& file) {
  std::istringstream in(file);
  UpdateDescription update;
  ReadUpdateIni(in, update);
  return update;
}

struct Case {
  const char* name;
  std::string file;
  std::string fields;
};

const std::string kNothing = "os 0 ver  rev -1 ed 0 dir 0[] new 0[] upd 0[]";

const Case kCases[] = {
    {"a full description",
     "ZR_OSTYPE 2\nZR_VERSION 11.0\nZR_REVISION 5\nZR_EDITION 1\n"
     "ZR_DIR 1\nbin\\new\nZR_NEW 1\nbin\\new\\a.dll\nZR_UPD 2\nbin\\korvo.exe\nreadme.txt\nZR_END\n",
     "os 2 ver 11.0 rev 5 ed 1 dir 1[bin\\new] new 1[bin\\new\\a.dll] upd 2[bin\\korvo.exe|readme.txt]"},
    {"an empty file", "", kNothing},
    {"CR LF line ends read as one",
     "ZR_VERSION 11.0\r\nZR_UPD 1\r\nbin\\a.dll\r\nZR_REVISION 7\r\n",
     "os 0 ver 11.0 rev 7 ed 0 dir 0[] new 0[] upd 1[bin\\a.dll]"},
    {"a lone CR stays in an entry", "ZR_NEW 1\na\rb\n",
     "os 0 ver  rev -1 ed 0 dir 0[] new 1[a\rb] upd 0[]"},
    // comments and skipped lines
    {"a comment counts by its first character only", "#ZR_OSTYPE 1\n  #ZR_OSTYPE 2\nZR_EDITION 3\n",
     "os 0 ver  rev -1 ed 3 dir 0[] new 0[] upd 0[]"},
    {"five or more blanks are a line without a word", "      \nZR_EDITION 2\n",
     "os 0 ver  rev -1 ed 2 dir 0[] new 0[] upd 0[]"},
    {"four characters and a line end are read, three are short", "ZR_E\nZR_NEW 1\nabc\nZR_E\n",
     "os 0 ver  rev -1 ed 0 dir 0[] new 1[abc] upd 0[]"},
    // keys
    {"keys compare by the table's lengths",
     "ZR_DIRS 2\na\nb\nZR_UPDATE 2\nZR_OSTYPE 1\nZR_EDITION 4\n",
     "os 1 ver  rev -1 ed 4 dir 2[a|b] new 0[] upd 0[]"},
    {"ZR_UPD must be the whole key", "ZR_UPD 1\nx\nZR_UPDX 1\ny\n",
     "os 0 ver  rev -1 ed 0 dir 0[] new 0[] upd 1[x]"},
    {"lower-case keys match nothing", "zr_dir 1\nZR_DIR\n", kNothing},
    {"a key that begins with ZR_END stops too", "ZR_ENDING\nZR_OSTYPE 2\n", kNothing},
    {"ZR_END stops the reading", "ZR_OSTYPE 1\nZR_END\nZR_OSTYPE 2\nZR_NEW 1\nx\n",
     "os 1 ver  rev -1 ed 0 dir 0[] new 0[] upd 0[]"},
    {"leading blanks before the key", "   ZR_EDITION\t2\n",
     "os 0 ver  rev -1 ed 2 dir 0[] new 0[] upd 0[]"},
    // values
    {"numbers are leading signed integers", "ZR_OSTYPE 12abc\nZR_REVISION -3\nZR_EDITION +4x\n",
     "os 12 ver  rev -3 ed 4 dir 0[] new 0[] upd 0[]"},
    {"a missing number keeps the earlier value",
     "ZR_OSTYPE 2\nZR_OSTYPE x\nZR_OSTYPE\nZR_OSTYPE=1\nZR_REVISION -\nZR_EDITION - 3\n",
     "os 2 ver  rev -1 ed 0 dir 0[] new 0[] upd 0[]"},
    {"numbers beyond int hold at its ends", "ZR_REVISION 99999999999\nZR_OSTYPE -99999999999\n",
     "os -2147483648 ver  rev 2147483647 ed 0 dir 0[] new 0[] upd 0[]"},
    {"the version is the second word only", "ZR_VERSION 11.0 beta\nZR_VERSION\n",
     "os 0 ver 11.0 rev -1 ed 0 dir 0[] new 0[] upd 0[]"},
    {"a later line replaces the value",
     "ZR_VERSION 10\nZR_VERSION 11\nZR_EDITION 1\nZR_EDITION 2\n",
     "os 0 ver 11 rev -1 ed 2 dir 0[] new 0[] upd 0[]"},
    // entries
    {"entries are taken whole, comments and key lines included",
     "ZR_NEW 4\n#a\n\n  b c  \nZR_END\nZR_OSTYPE 1\n",
     "os 1 ver  rev -1 ed 0 dir 0[] new 4[#a||  b c  |ZR_END] upd 0[]"},
    {"a count of 0 or less reads no entry", "ZR_DIR -2\nZR_NEW 0\nZR_OSTYPE 1\n",
     "os 1 ver  rev -1 ed 0 dir -2[] new 0[] upd 0[]"},
    {"a repeated list key restarts at index 0", "ZR_UPD 2\na\nb\nZR_UPD 1\nc\n",
     "os 0 ver  rev -1 ed 0 dir 0[] new 0[] upd 1[c]"},
    {"a count that cannot be read keeps the earlier one",
     "ZR_UPD 2\na\nb\nZR_UPD x\nc\nd\nZR_DIR\ne\n",
     "os 0 ver  rev -1 ed 0 dir 0[] new 0[] upd 2[c|d]"},
    {"entries missing at the end of the file are empty", "ZR_UPD 2\na\nb\nZR_UPD 3\nc",
     "os 0 ver  rev -1 ed 0 dir 0[] new 0[] upd 3[c||]"},
};

TEST(UpdateIni, FileTextGivesFields) {
  for (const Case& c : kCases) EXPECT_EQ(Describe(Read(c.file)), c.fields) << c.name;
}

TEST(UpdateIni, LongLinesAreReadInPieces) {
  // A key line is read 499 characters at a time, its line end included: the
  // rest of a longer line is the next line.
  const std::string key_rest = "ZR_OSTYPE 2";
  const std::string long_key = "ZR_EDITION 3" + std::string(499 - 12, ' ') + key_rest + "\n";
  EXPECT_EQ(Describe(Read(long_key)), "os 2 ver  rev -1 ed 3 dir 0[] new 0[] upd 0[]");
  // 498 characters and the line end fit into one read: "ZR_OSTYPE 1" stays
  // part of the ZR_EDITION line.
  const std::string fits = "ZR_EDITION 3" + std::string(498 - 12 - 11, ' ') + "ZR_OSTYPE 1\n";
  EXPECT_EQ(Describe(Read(fits)), "os 0 ver  rev -1 ed 3 dir 0[] new 0[] upd 0[]");

  // An entry line is read 509 characters at a time; the rest is the next entry.
  const std::string entry(509, 'e');
  const UpdateDescription u = Read("ZR_NEW 2\n" + entry + "tail\nZR_OSTYPE 1\n");
  EXPECT_EQ(u.NewList.Names[0], entry);
  EXPECT_EQ(u.NewList.Names[1], "tail");
  EXPECT_EQ(u.UpdOsType, 1);
  // 508 characters and a CR LF are one entry.
  const UpdateDescription v = Read("ZR_NEW 1\n" + std::string(508, 'e') + "\r\nZR_OSTYPE 2\n");
  EXPECT_EQ(v.NewList.Names[0], std::string(508, 'e'));
  EXPECT_EQ(v.UpdOsType, 2);

  // A key or version longer than 63 characters is kept whole.
  const std::string version(200, 'v');
  EXPECT_EQ(Read("ZR_VERSION " + version + "\n").UpdVersion, version);
  EXPECT_EQ(Read("ZR_DIR" + std::string(100, 'X') + " 1\nd\n").DirList.Names[0], "d");
}

TEST(UpdateIni, CountsAbove100KeepOnly100Entries) {
  std::string file = "ZR_UPD 150\n";
  for (int i = 0; i < 150; ++i) file += "f" + std::to_string(i) + "\n";
  file += "ZR_OSTYPE 2\n";
  const UpdateDescription u = Read(file);
  EXPECT_EQ(u.UpdList.Count, 150);
  EXPECT_EQ(UsedEntries(u.UpdList), 100);
  EXPECT_EQ(u.UpdList.Names[99], "f99");
  EXPECT_EQ(u.UpdOsType, 2);  // the surplus entries were read, not taken as keys

  // A huge count at the end of a file ends with the file.
  const UpdateDescription w = Read("ZR_DIR 2147483647\na\n");
  EXPECT_EQ(w.DirList.Count, 2147483647);
  EXPECT_EQ(w.DirList.Names[0], "a");
  EXPECT_EQ(w.DirList.Names[99], "");
}

// A list of 100 entries of its own lines, under the key.
std::string List(const std::string& key, int count, int entries) {
  std::string text = key + " " + std::to_string(count) + "\n";
  for (int i = 0; i < entries; ++i) text += "e" + std::to_string(i) + "\n";
  return text;
}

// Usable: the counts add up to more than 0 and none is above 100, so a list
// is applied whole or not at all.
TEST(UpdateIni, UsableNeedsEntriesAndNoListAbove100) {
  const struct {
    std::string file;
    bool usable;
  } cases[] = {
      {"ZR_OSTYPE 1\nZR_EDITION 2\n", false},
      {"ZR_DIR 0\nZR_NEW 0\nZR_UPD 0\n", false},
      {"ZR_DIR -2\nZR_NEW 1\nx\n", false},
      {"ZR_DIR -2\nZR_NEW 3\nx\n", true},
      {"ZR_DIR 1\nx\n", true},
      {"ZR_UPD 2147483647\n", false},
      {"ZR_DIR -2147483648\nZR_NEW -2147483648\nZR_UPD 2\n", false},  // no overflow
      {List("ZR_DIR", 100, 100), true},
      {List("ZR_DIR", 101, 101), false},
      {List("ZR_NEW", 100, 100), true},
      {List("ZR_NEW", 101, 101), false},
      {List("ZR_UPD", 100, 100), true},
      {List("ZR_UPD", 101, 101), false},
      {List("ZR_UPD", 101, 3), false},  // the file ends first
      {List("ZR_DIR", 100, 100) + List("ZR_NEW", 100, 100) + List("ZR_UPD", 100, 100), true},
      {List("ZR_DIR", 1, 1) + List("ZR_NEW", 150, 150) + List("ZR_UPD", 1, 1), false},
      {List("ZR_NEW", 150, 150) + List("ZR_NEW", 2, 2), true},  // the later count holds
  };
  for (const auto& c : cases) EXPECT_EQ(IsUsable(Read(c.file)), c.usable) << c.file.substr(0, 40);
}

TEST(UpdateIni, FileOnDisk) {
  file_fixture::ScratchFolder folder;
  const FolderRoot root(folder.folder());
  UpdateDescription update;
  update.UpdOsType = 7;
  EXPECT_FALSE(ReadUpdateIniFile(root, "zr_upd.ini", update));
  EXPECT_EQ(update.UpdOsType, 7);
  file_fixture::write_file(folder.at("zr_upd.ini"), "ZR_OSTYPE 2\r\nZR_NEW 1\r\na.dll\r\n");
  EXPECT_TRUE(ReadUpdateIniFile(root, "zr_upd.ini", update));
  EXPECT_EQ(Describe(update), "os 2 ver  rev -1 ed 0 dir 0[] new 1[a.dll] upd 0[]");
}

// Anything but a regular file inside the package folder counts as a file
// that cannot be opened, at once: a pipe without a writer, a link to an
// endless device, a folder, a link to a description outside; and a file that
// cannot be read gives no description at all.
TEST(UpdateIni, OnlyARegularFileIsRead) {
  file_fixture::ScratchFolder folder, outside;
  const FolderRoot root(folder.folder());
  const FolderRoot process("/proc/self/");  // its "mem" is a regular file whose reads fail
  ASSERT_EQ(::mkfifo(folder.at("fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", folder.at("zero"));
  std::filesystem::create_directories(folder.at("folder"));
  file_fixture::write_file(folder.at("plain"), "ZR_NEW 1\na.dll\n");
  std::filesystem::create_symlink("plain", folder.at("link"));
  file_fixture::write_file(outside.at("zr_upd.ini"), "ZR_NEW 1\na.dll\n");
  std::filesystem::create_symlink(outside.at("zr_upd.ini"), folder.at("zr_upd.ini"));
  const struct {
    const FolderRoot& root;
    const char* name;
    bool read;
  } cases[] = {{root, "fifo", false},       {root, "zero", false}, {root, "folder", false},
               {root, "zr_upd.ini", false},  // a link leading outside
               {process, "mem", false},     {root, "plain", true}, {root, "link", true}};
  for (const auto& c : cases) {
    UpdateDescription update;
    EXPECT_EQ(ReadUpdateIniFile(c.root, c.name, update), c.read) << c.name;
    EXPECT_EQ(update.NewList.Count, c.read ? 1 : 0) << c.name;
  }
}

// Comment lines of the given size in all, each ending with CR LF.
std::string Comments(size_t size) {
  std::string text;
  while (text.size() + 80 < size) text += "# " + std::string(76, '-') + "\r\n";
  return text + "#" + std::string(size - text.size() - 3, '-') + "\r\n";
}

// CR LF comment lines whose CR is the last byte of the first 2^k bytes, for
// every k from 10 to 20: wherever the reader's blocks end, one ends between a
// CR and its LF.
std::string CrLfAtPowersOfTwo() {
  std::string text;
  for (size_t end = size_t{1} << 10; end <= size_t{1} << 20; end *= 2)
    text += "#" + std::string(end - text.size() - 2, '-') + "\r\n";
  return text;
}

// A file is read to "ZR_END" or its end whatever its size, as the same text
// read whole gives it: no line is cut where a block of the file ends.
TEST(UpdateIni, AFileIsReadWholeWhateverItsSize) {
  file_fixture::ScratchFolder folder;
  const size_t mib = size_t{1} << 20;
  const std::string keys = "ZR_OSTYPE 2\r\nZR_NEW 1\r\nbin\\abcdef.dll\r\n";
  const std::string described = "os 2 ver  rev -1 ed 0 dir 0[] new 1[bin\\abcdef.dll] upd 0[]";
  const struct {
    const char* name;
    std::string file;
    std::string described;
  } cases[] = {
      {"1.1 MB of comment lines before the keys", Comments(1'100'000) + keys, described},
      // "bin\a" before the end of the first MiB, "bcdef.dll" after it
      {"an entry across the end of the first MiB", Comments(mib - 28) + keys, described},
      {"a file that ends without a line end",
       Comments(1'100'000) + "ZR_OSTYPE 2\nZR_NEW 1\nbin\\abcdef.dll", described},
      {"CR LF at the ends of blocks", CrLfAtPowersOfTwo() + keys + "ZR_END\r\nZR_OSTYPE 1\r\n",
       described},
      {"ZR_END after 1.1 MB", Comments(1'100'000) + "ZR_END\n" + keys, kNothing},
  };
  for (const auto& c : cases) {
    file_fixture::write_file(folder.at("zr_upd.ini"), c.file);
    UpdateDescription update;
    ASSERT_TRUE(ReadUpdateIniFile(FolderRoot(folder.folder()), "zr_upd.ini", update)) << c.name;
    EXPECT_EQ(Describe(update), c.described) << c.name;
    EXPECT_EQ(Describe(Read(c.file)), c.described) << c.name;
  }
}

// Random texts made of the file's own pieces: the reader ends, keeps at most
// 100 entries of at most 509 characters, and never reads past the text.
TEST(UpdateIni, RandomTextsAreReadSafely) {
  const std::vector<std::string> pieces = {"ZR_DIR ",
                                           "ZR_NEW ",
                                           "ZR_UPD ",
                                           "ZR_END",
                                           "ZR_OSTYPE ",
                                           "#",
                                           " ",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           "-",
                                           "5",
                                           "150",
                                           "x",
                                           "2147483647",
                                           "\t",
                                           std::string(300, 'a')};
  std::mt19937 random(12345);
  for (int round = 0; round < 2000; ++round) {
    std::string file;
    const int n = static_cast<int>(random() % 60);
    for (int i = 0; i < n; ++i) file += pieces[random() % pieces.size()];
    const UpdateDescription u = Read(file);
    for (const FileList* list : {&u.DirList, &u.NewList, &u.UpdList})
      for (const std::string& name : list->Names) ASSERT_LE(name.size(), 509u) << file;
  }
}

}  // namespace
