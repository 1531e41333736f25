#include "compatibility.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_fixture.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;
using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

Lines LinesOf(const CompatibilityReport& report) {
  return Lines(report.Lines.begin(), report.Lines.end());
}

// An update package with one replacement file and a product folder that has
// it too, so that the last check passes unless a row says otherwise.
class Compatibility : public ::testing::Test {
 protected:
  Compatibility() {
    write_file(package_.at("bin/korvo.exe"), "new");
    write_file(product_.at("bin/korvo.exe"), "old");
  }
  CompatibilityReport Check(const UpdateDescription& update, const Installation& installed) {
    return CheckCompatibility(update, installed, FolderRoot(package_.folder()),
                              FolderRoot(product_.folder()));
  }
  // An update for Win64 11.0, edition 1, to revision 5, replacing `entries`
  // (`count` as the description file announced it).
  static UpdateDescription Replacing(const Lines& entries, int count) {
    UpdateDescription update;
    update.UpdOsType = 2;
    update.UpdVersion = "11.0";
    update.UpdRevision = 5;
    update.UpdEdition = 1;
    update.UpdList.Count = count;
    for (size_t i = 0; i < entries.size(); ++i) update.UpdList.Names[i] = entries[i];
    return update;
  }

  ScratchFolder package_, product_;
};

// The update's identity against the installation's: each row checks the four
// identities at once, and the replacement file is there unless a row says
// otherwise.
TEST_F(Compatibility, IdentitiesGiveTheirLines) {
  struct Identity {
    int os;
    const char* version;
    int revision, edition;
  };
  struct Case {
    Identity update, installed;
    const char* replaced;  // the replacement entry
    Lines lines;
    int mismatches;
  };
  const char* const kFiles = "更新ファイル群 :  ⇒ ＯＫ";
  // clang-format off
  const Case cases[] = {
      {{1, "11.0", 5, 1}, {1, "11.0", 3, 1}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win32 OS ⇒ ＯＫ", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : Orvanix edition ⇒ ＯＫ", "現在リビジョン : (rev.003) ⇒ ＯＫ", kFiles}, 0},
      // the same revision passes, and says so
      {{2, "11.0", 5, 2}, {2, "11.0", 5, 2}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win64 OS ⇒ ＯＫ", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : Pelsinor edition ⇒ ＯＫ", "現在リビジョン : (rev.005) ⇒ ＯＫ (同rev)",
        kFiles}, 0},
      // equal types that are not known do not pass; a version is compared as
      // text; an installation past the update does not fit
      {{0, "11.0", 5, 3}, {0, "11.00", 7, 3}, "bin\\korvo.exe",
       {"ＯＳタイプ : UNKNOWN ⇒ 不適合", "バージョン : 11.00 ⇒ 不適合",
        "エディション : Quardane edition ⇒ ＯＫ", "現在リビジョン : (rev.007) ⇒ 不適合",
        kFiles}, 3},
      // the server edition's check line has half-width parentheses; an update
      // without a revision fits no installation
      {{3, "a", -1, 4}, {3, "A", 3, 4}, "bin\\korvo.exe",
       {"ＯＳタイプ : UNKNOWN ⇒ 不適合", "バージョン : A ⇒ 不適合",
        "エディション : Rethel(サーバー) ⇒ ＯＫ", "現在リビジョン : (rev.003) ⇒ 不適合",
        kFiles}, 3},
      // a line names what the installation has; equal editions that are not
      // known do not pass
      {{2, "11.0", 5, 0}, {1, "unknown", -1, 0}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win32 OS ⇒ 不適合", "バージョン : unknown ⇒ 不適合",
        "エディション : UNKNOWN ⇒ 不適合", "現在リビジョン : (rev.-01) ⇒ 不適合", kFiles}, 4},
      // an empty update version fits no installation, not even an empty one
      {{1, "", -1, 5}, {2, "", -1, 5}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win64 OS ⇒ 不適合", "バージョン :  ⇒ 不適合",
        "エディション : UNKNOWN ⇒ 不適合", "現在リビジョン : (rev.-01) ⇒ 不適合", kFiles}, 4},
      // revisions compare as signed numbers
      {{1, "11.0", 5, 2}, {0, "11.0", -2, 1}, "bin\\korvo.exe",
       {"ＯＳタイプ : UNKNOWN ⇒ 不適合", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : Orvanix edition ⇒ 不適合", "現在リビジョン : (rev.-02) ⇒ ＯＫ", kFiles}, 2},
      {{2, "11.0", 1234, 1}, {2, "11.0", 999, 2}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win64 OS ⇒ ＯＫ", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : Pelsinor edition ⇒ 不適合", "現在リビジョン : (rev.999) ⇒ ＯＫ",
        kFiles}, 1},
      {{2, "11.0", 5, 1}, {2, "11.0", 3, 3}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win64 OS ⇒ ＯＫ", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : Quardane edition ⇒ 不適合", "現在リビジョン : (rev.003) ⇒ ＯＫ",
        kFiles}, 1},
      {{2, "11.0", 5, 1}, {2, "11.0", 3, 4}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win64 OS ⇒ ＯＫ", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : Rethel(サーバー) ⇒ 不適合", "現在リビジョン : (rev.003) ⇒ ＯＫ",
        kFiles}, 1},
      {{2, "11.0", 5, 1}, {2, "11.0", 3, 0}, "bin\\korvo.exe",
       {"ＯＳタイプ : Win64 OS ⇒ ＯＫ", "バージョン : 11.0 ⇒ ＯＫ",
        "エディション : UNKNOWN ⇒ 不適合", "現在リビジョン : (rev.003) ⇒ ＯＫ", kFiles}, 1},
      // every check runs, whatever the others give
      {{0, "", -1, 0}, {0, "", -1, 0}, "missing.dll",
       {"ＯＳタイプ : UNKNOWN ⇒ 不適合", "バージョン :  ⇒ 不適合",
        "エディション : UNKNOWN ⇒ 不適合", "現在リビジョン : (rev.-01) ⇒ 不適合",
        "更新ファイル群 :  ⇒ 不適合"}, 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    UpdateDescription update = Replacing({c.replaced}, 1);
    update.UpdOsType = c.update.os;
    update.UpdVersion = c.update.version;
    update.UpdRevision = c.update.revision;
    update.UpdEdition = c.update.edition;
    const CompatibilityReport report = Check(update, {.InstOsType = c.installed.os,
                                                      .InstVersion = c.installed.version,
                                                      .InstRevision = c.installed.revision,
                                                      .InstEdition = c.installed.edition});
    EXPECT_EQ(LinesOf(report), c.lines) << c.lines[0] << " " << c.lines[2];
    EXPECT_EQ(report.Mismatches, c.mismatches) << c.lines[0] << " " << c.lines[2];
    EXPECT_EQ(report.Passed(), c.mismatches == 0);
  }
}

// Every replacement entry must be a regular file beneath both folders; an
// installation that fits in everything else then fails in this check only.
TEST_F(Compatibility, ReplacementFilesInThePackageAndTheProduct) {
  fs::create_directories(product_.at("lib/only_a_folder"));
  write_file(package_.at("lib/only_a_folder"), "");
  write_file(package_.at("only_in_package.dll"), "");
  write_file(product_.at("only_installed.dll"), "");
  write_file(package_.at("sub/x.dll"), "");
  write_file(product_.at("sub/x.dll"), "");
  // a file outside both folders that ".." would reach from either, and an
  // outside folder that holds what the product folder holds
  ScratchFolder outside;
  write_file(outside.at("x.dll"), "");
  write_file(outside.at("bin/korvo.exe"), "");
  const std::string climbing = "..\\" + outside.path().filename().string() + "\\x.dll";
  // links in both folders: a relative and an absolute one that stay inside,
  // one that leads outside; and in one folder only, to a place outside
  for (const ScratchFolder* folder : {&package_, &product_}) {
    fs::create_symlink("bin/korvo.exe", folder->at("inside.dll"));
    fs::create_symlink(folder->at("bin"), folder->at("absolute_bin"));
    fs::create_symlink(outside.at("x.dll"), folder->at("outside.dll"));
  }
  write_file(package_.at("package_out.dll"), "");
  fs::create_symlink(outside.at("x.dll"), product_.at("package_out.dll"));
  fs::create_symlink(outside.at("x.dll"), package_.at("product_out.dll"));
  write_file(product_.at("product_out.dll"), "");
  fs::create_directories(package_.at("out"));
  write_file(package_.at("out/bin/korvo.exe"), "");
  fs::create_symlink(outside.path(), product_.at("out"));  // a folder on the way

  const struct {
    Lines entries;
    int count;
    bool passes;
  } cases[] = {
      {{"bin\\korvo.exe"}, 1, true},
      {{"bin/korvo.exe", "sub\\x.dll"}, 2, true},
      {{}, 0, true},
      {{"bin\\korvo.exe", "nothing.dll"}, -3, true},  // a negative count tests nothing
      {{"lib\\only_a_folder"}, 1, false},             // a folder is no file
      {{"only_in_package.dll"}, 1, false},
      {{"only_installed.dll"}, 1, false},
      {{"bin\\korvo.exe", "only_installed.dll"}, 2, false},
      {{"only_installed.dll", "bin\\korvo.exe"}, 1, false},  // every entry is tested
      {{"bin\\..\\bin\\korvo.exe"}, 1, false},               // climbing with ".." counts as missing
      {{climbing}, 1, false},
      {{package_.folder() + "bin/korvo.exe"}, 1, false},  // absolute
      {{""}, 1, false},                                   // the folders themselves
      {{"inside.dll"}, 1, true},
      {{"absolute_bin\\korvo.exe"}, 1, true},  // an absolute link to a place inside
      {{"outside.dll"}, 1, false},
      {{"package_out.dll"}, 1, false},
      {{"product_out.dll"}, 1, false},
      {{"out\\bin\\korvo.exe"}, 1, false},
  };
  for (const auto& c : cases) {
    const CompatibilityReport report =
        Check(Replacing(c.entries, c.count),
              {.InstOsType = 2, .InstVersion = "11.0", .InstRevision = 3, .InstEdition = 1});
    const std::string what = c.entries.empty() ? "" : c.entries[0];
    EXPECT_EQ(report.Lines[4], c.passes ? "更新ファイル群 :  ⇒ ＯＫ" : "更新ファイル群 :  ⇒ 不適合")
        << what;
    EXPECT_EQ(report.Mismatches, c.passes ? 0 : 1) << what;
  }
}

}  // namespace
