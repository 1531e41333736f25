// Path safety without Qt: the entry check, resolution beneath a folder root,
// and the tests, folder creation and file copy of an update beneath roots.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "paths/beneath.h"
#include "paths/copy.h"
#include "paths/entry.h"
#include "paths/folder_root.h"

using file_fixture::AsUnprivilegedUser;
using file_fixture::FolderSwapper;
using file_fixture::names_in;
using file_fixture::read_file;
using file_fixture::ScratchFolder;
using file_fixture::write_file;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// ------------------------------------------------------------------- entries

TEST(Entries, StayInsideTheirFolderByText) {
  // Backslashes become slashes, while "." parts are kept. Only a whole ".." part is refused, so
  // "..a\b.." passes, but "a\.." is refused even though it would end inside the folder. An empty
  // result means the folder itself and differs from no result. The entry with a zero byte needs
  // its length of 3 given, or the string would end after "a".
  const struct {
    std::string entry;
    std::optional<std::string> path;  // nothing: refused
  } cases[] = {
      {"a.dll", "a.dll"},
      {"bin\\pc11\\a.dll", "bin/pc11/a.dll"},
      {"bin/a.dll", "bin/a.dll"},
      {"..a\\b..", "..a/b.."},
      {"a\\.\\b", "a/./b"},
      {"", ""},  // the folder itself
      {"..", std::nullopt},
      {"..\\x", std::nullopt},
      {"bin\\..\\x", std::nullopt},
      {"a/../../x", std::nullopt},
      {"a\\..", std::nullopt},
      {"\\bin\\a.dll", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RelativeEntry(c.entry), c.path) << c.entry;
}

// ------------------------------------------------------------------ the root

TEST(FolderRoot, OpensAFolderOnceAndLooksInItWhateverItsNameBecomes) {
  ScratchFolder dir;
  // Both folders hold a file of the same name with different contents, so the bytes read below
  // tell which folder was used.
  write_file(dir.at("product/file"), "file");
  write_file(dir.at("other/file"), "other");
  fs::create_symlink(dir.at("product"), dir.at("link"));

  // Adding the character '\0' makes it a real part of the path. A plain C call would stop there
  // and see a different name than the one given.
  for (const std::string& not_a_folder :
       {dir.at("product/file"), dir.at("missing"), std::string(), dir.at("x") + '\0'})
    EXPECT_FALSE(FolderRoot(not_a_folder).IsOpen()) << not_a_folder;
  // A root that was never opened answers no for a file test and needs no check by the caller.
  EXPECT_FALSE(FileExists(FolderRoot(), "file"));

  const FolderRoot by_link(dir.at("link"));  // the folder the link names
  ASSERT_TRUE(by_link.IsOpen());
  // The real path is that of the folder behind the link and has no slash at the end. The exception
  // is "/" itself, checked on the next line.
  EXPECT_EQ(by_link.RealPath(), dir.at("product"));
  EXPECT_EQ(FolderRoot("/").RealPath(), "/");

  // Renamed after it was opened, and another folder put under its name: the
  // root still looks in the folder it opened.
  const FolderRoot root(dir.folder() + "product/");
  // The renames have to follow the opening above. Afterwards the name "product" belongs to the
  // folder that was "other", while `root` still refers to the one now called "moved".
  fs::rename(dir.at("product"), dir.at("moved"));
  fs::rename(dir.at("other"), dir.at("product"));
  const Fd file = OpenEntry(root, "file", O_RDONLY);
  ASSERT_TRUE(file.valid());
  // Zero-filled and longer than the contents, so the four bytes read are followed by a terminator.
  // Reading from the wrong folder would give five bytes, "other".
  char bytes[8] = {};
  EXPECT_EQ(::read(file.get(), bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes), "file");
  EXPECT_EQ(root.RealPath(), dir.at("product"));  // taken when it was opened
}

TEST(FolderRoot, FileAndFolderTestsAndCreation) {
  ScratchFolder dir;
  write_file(dir.at("file"), "x");
  fs::create_directory(dir.at("dir"));
  // Nobody writes to this pipe, so the file test has to answer without waiting for a writer.
  ASSERT_EQ(::mkfifo(dir.at("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.at("file"), dir.at("link"));
  const FolderRoot root(dir.folder());

  EXPECT_TRUE(FileExists(root, "file"));
  EXPECT_TRUE(FileExists(root, "link"));
  EXPECT_FALSE(FileExists(root, "dir"));
  EXPECT_FALSE(FileExists(root, "fifo"));  // only a regular file can be copied
  EXPECT_FALSE(FileExists(root, "missing"));
  EXPECT_FALSE(FileExists(root, ""));
  // Six bytes: "file", a zero and "x". Cut at the zero, it would match the existing file and
  // wrongly give true.
  EXPECT_FALSE(FileExists(root, std::string("file\0x", 6)));
  EXPECT_TRUE(DirectoryExists(root, "dir"));
  // An empty entry is the root folder itself, so it counts as a folder here and not as a file
  // above.
  EXPECT_TRUE(DirectoryExists(root, ""));
  EXPECT_FALSE(DirectoryExists(root, "file"));

  EXPECT_TRUE(CreateDir(root, "new"));
  EXPECT_TRUE(DirectoryExists(root, "new"));
  EXPECT_FALSE(CreateDir(root, "new"));   // exists already
  EXPECT_FALSE(CreateDir(root, "a\\b"));  // one level only
  EXPECT_FALSE(DirectoryExists(root, "a"));
  // Works because "new" exists by now; "a\b" failed above for want of "a".
  EXPECT_TRUE(CreateDir(root, "new\\sub"));
  EXPECT_TRUE(CreateDir(root, "trailing/"));
  EXPECT_FALSE(CreateDir(root, "..\\up"));
  EXPECT_FALSE(CreateDir(root, ""));
  // The full listing shows that the refused calls left nothing behind, and that the trailing slash
  // didn't become part of a name.
  EXPECT_EQ(names_in(dir.path()), (Names{"dir", "fifo", "file", "link", "new", "trailing"}));
}

// ---------------------------------------------------------------- resolution

// root/ holds files, folders and links; outside/ lies beside it, and so does
// root_twin/, whose name begins with root's.
class Beneath : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each file contains a word of its own, so what is read shows where a path ended up.
    write_file(dir_.at("root/file"), "file");
    write_file(dir_.at("root/dir/inner"), "inner");
    fs::create_directories(dir_.at("root/dir/sub"));
    write_file(dir_.at("outside/secret"), "secret");
    write_file(dir_.at("root_twin/file"), "twin");
    fs::create_symlink("root", dir_.at("root_alias"));
    const std::string root = dir_.at("root");
    // Pairs of link and target; create_symlink below takes them the other way round. A relative
    // target counts from the folder holding the link: root/dir/sub/deep goes up two levels to
    // root, then through to_dir to dir/inner. Targets needn't exist, because a link just stores
    // the text.
    const std::pair<const char*, std::string> links[] = {
        {"root/to_file", "file"},
        {"root/to_dir", "dir"},
        {"root/dir/up", "../file"},
        {"root/chain", "to_dir/up"},
        {"root/dir/sub/deep", "../../to_dir/inner"},
        {"root/out", "../outside/secret"},
        {"root/out_dir", "../outside"},
        {"root/round", "../root/file"},  // out and back in still leaves the folder
        {"root/dir/escape", "../../outside/secret"},
        {"root/absolute_in", root + "/file"},
        {"root/absolute_dir", root + "/dir"},
        {"root/absolute_root", root},
        {"root/absolute_dots", root + "//./dir/../file"},
        {"root/absolute_slash", root + "/file/"},  // a file named as a folder
        {"root/dir/absolute_chain", root + "/to_dir/up"},
        {"root/absolute_up", root + "/../outside/secret"},
        {"root/absolute_twin", dir_.at("root_twin/file")},
        {"root/absolute_alias", dir_.at("root_alias/file")},  // the folder by another name
        {"root/absolute_out", dir_.at("outside/secret")},
        {"root/environ", "/proc/self/environ"},
        {"root/dangling", "nothing"},
        {"root/loop", "loop"},
        {"root/absolute_loop", root + "/absolute_loop"},
    };
    for (const auto& [link, target] : links) fs::create_symlink(target, dir_.at(link));
    root_ = FolderRoot(root);
    ASSERT_TRUE(root_.IsOpen());
    // The absolute links were written with this text. If the scratch folder itself were reached
    // through a link, the real path would differ from it, and links meant to lie inside would be
    // refused.
    ASSERT_EQ(root_.RealPath(), root);
  }

  // The contents of `path` opened beneath root/ by `open`, or "-" when it
  // cannot be opened there.
  std::string read_beneath(int (*open)(const FolderRoot&, const std::string&, int),
                           const std::string& path) {
    // The opener is a parameter so that the same table can be run against both ways of resolving a
    // path.
    Fd fd(open(root_, path, O_RDONLY));
    if (!fd.valid()) return "-";
    std::string bytes(64, '\0');
    const ssize_t n = ::read(fd.get(), bytes.data(), bytes.size());
    // A folder can be opened for reading, but read fails on it. The negative result therefore
    // stands for a path that resolved to a folder, as opposed to "-" for one that was refused.
    return n < 0 ? "(not a file)" : bytes.substr(0, static_cast<size_t>(n));
  }

  ScratchFolder dir_;
  FolderRoot root_;
};

// The kernel's resolution and the walk agree on every path, for root and
// for an ordinary user.
TEST_F(Beneath, LinksAreFollowedOnlyWhileTheyStayInside) {
  // For example, "chain" leads to to_dir/up, to_dir to dir, and dir/up to ../file, which is
  // root/file; each step stays inside. "round" names the same file but passes through the parent
  // folder and is refused. A slash after a file's name, as in "to_file/", asks for a folder and
  // fails.
  const struct {
    const char* path;
    const char* bytes;  // "-": refused
  } cases[] = {
      {"file", "file"},
      {"dir/inner", "inner"},
      {"dir//./inner", "inner"},
      {"to_file", "file"},
      {"to_dir/inner", "inner"},
      {"dir/up", "file"},
      {"chain", "file"},
      {"dir/sub/deep", "inner"},
      {"dir/../file", "file"},
      {"dir", "(not a file)"},
      {"", "(not a file)"},  // the folder itself
      {"out", "-"},
      {"out_dir/secret", "-"},
      {"round", "-"},
      {"dir/escape", "-"},
      // absolute links: followed from the root while their text lies beneath
      // its real path
      {"absolute_in", "file"},
      {"absolute_dir/inner", "inner"},
      {"absolute_root/file", "file"},
      {"absolute_root", "(not a file)"},
      {"absolute_dots", "file"},
      {"absolute_slash", "-"},
      {"dir/absolute_chain", "file"},
      {"absolute_up", "-"},
      {"absolute_twin", "-"},
      {"absolute_alias", "-"},
      {"absolute_out", "-"},
      {"absolute_loop", "-"},
      {"environ", "-"},
      {"..", "-"},
      {"dir/../../outside/secret", "-"},
      {"file/x", "-"},
      {"to_file/", "-"},
      {"dangling", "-"},
      {"loop", "-"},
      {"missing", "-"},
  };
  for (const bool as_user : {false, true}) {
    // Held by pointer because only the second pass needs it. It has to live until the inner loop
    // is done, so that all cases of that pass run as the ordinary user.
    std::unique_ptr<AsUnprivilegedUser> user;
    if (as_user) user = std::make_unique<AsUnprivilegedUser>();
    for (const auto& c : cases) {
      EXPECT_EQ(read_beneath(OpenBeneath, c.path), c.bytes)
          << c.path << (as_user ? " as a user" : "");
      // Both functions are held to the same expected value, so a difference between them shows up
      // as a failure of one.
      EXPECT_EQ(read_beneath(OpenBeneathByWalk, c.path), c.bytes)
          << c.path << (as_user ? " as a user" : "");
    }
  }
}

TEST_F(Beneath, MagicLinksAreRefused) {
  // /proc/self/cwd is a magic link; /proc/self/environ a plain entry, and
  // /proc/self a plain link.
  const FolderRoot proc("/proc/self");
  ASSERT_TRUE(proc.IsOpen());
  // From here the plain link "self" is a step within the path, while from `proc` it was already
  // followed when the root was opened.
  const FolderRoot slash("/");
  const struct {
    // A reference, so no root is copied or opened again; both roots outlive the table.
    const FolderRoot& root;
    const char* path;
    bool opens;
  } cases[] = {
      {proc, "cwd", false},
      {proc, "exe", false},
      {proc, "fd/0", false},
      {proc, "environ", true},
      {slash, "proc/self/cwd/x", false},
      {slash, "proc/self/environ", true},
  };
  for (const auto& c : cases) {
    // O_PATH gives a descriptor without opening the file for reading, so only the way the path
    // resolves decides the result. The temporary Fd closes it at the end of the statement.
    EXPECT_EQ(Fd(OpenBeneath(c.root, c.path, O_PATH)).valid(), c.opens) << c.path;
    EXPECT_EQ(Fd(OpenBeneathByWalk(c.root, c.path, O_PATH)).valid(), c.opens) << c.path;
  }
}

TEST_F(Beneath, AbsoluteLinkTextsInsideTheRoot) {
  const std::string root = root_.RealPath();
  const std::string scratch = dir_.path().string();
  // The text is compared name by name, leaving out empty and "." parts. A slash at the end is
  // kept, as in "dir/", because it asks for a folder. A ".." after the root's path is passed on,
  // and one before it gives nothing, even where the path would lead back to the root. "rootx/a"
  // shares the first letters with the root but not the whole name, so it is outside.
  const struct {
    std::string text;
    std::optional<std::string> path;
  } cases[] = {
      {root + "/bin//./a.dll", "bin/a.dll"},
      {root, ""},
      {root + "/", ""},
      {root + "/dir/", "dir/"},
      {root + "/dir/.", "dir/"},
      {"/" + root + "/a", "a"},
      {scratch + "/./root/a", "a"},
      {root + "/../x", "../x"},  // resolved beneath the root, where it fails
      {root + "x/a", std::nullopt},
      {scratch + "/../" + dir_.path().filename().string() + "/root/a", std::nullopt},
      {scratch, std::nullopt},
      {"/", std::nullopt},
      {"a", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(InsideRoot(root_, c.text), c.path) << c.text;
  // With "/" as root there is no name to match in front, and what remains is the path without its
  // first slash.
  EXPECT_EQ(InsideRoot(FolderRoot("/"), "/etc/passwd"), "etc/passwd");
  // A root that isn't open has no inside, so even a text that matched above gives nothing.
  EXPECT_EQ(InsideRoot(FolderRoot(), root + "/a"), std::nullopt);
}

TEST_F(Beneath, ParentFolderAndLastName) {
  // The call returns the folder that holds the last name and stores the name separately, so a
  // caller can create or replace the entry there. follow_last decides about a link in last place:
  // "to_file" stays "to_file" without it and becomes "file" with it. "out" shows the difference
  // for a link leading outside: its own place is fine, its target is refused.
  const struct {
    const char* path;
    bool follow_last;
    const char* name;         // nullptr: refused
    const char* folder_file;  // a file the folder holds, by name
  } cases[] = {
      {"dir/inner", false, "inner", "inner"},
      {"file", false, "file", "file"},
      {"dir/sub/", false, "sub", "inner"},
      {"to_dir/inner", false, "inner", "inner"},
      {"to_file", false, "to_file", "file"},  // the link itself
      {"to_file", true, "file", "file"},      // what it names
      {"chain", true, "file", "file"},
      {"dangling", true, "nothing", "file"},  // followed to a name that is free
      {"absolute_in", true, "file", "file"},
      {"absolute_dir/inner", false, "inner", "inner"},
      {"dir/absolute_chain", true, "file", "file"},
      {"out", false, "out", "file"},  // the link itself lies inside
      {"out", true, nullptr, nullptr},
      {"out_dir/x", false, nullptr, nullptr},
      {"absolute_up", true, nullptr, nullptr},
      {"absolute_out", true, nullptr, nullptr},
      {"absolute_root", true, nullptr, nullptr},  // the folder itself has no name in it
      {"absolute_loop", true, nullptr, nullptr},
      {"loop", true, nullptr, nullptr},
      {"", false, nullptr, nullptr},
      {"dir/..", false, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string name;
    Fd folder(OpenParentBeneath(root_, c.path, name, c.follow_last));
    // An assertion, since the name and folder checks below make sense only if success and refusal
    // came as expected.
    ASSERT_EQ(folder.valid(), c.name != nullptr) << c.path;
    if (!folder.valid()) continue;
    EXPECT_EQ(name, c.name) << c.path;
    struct stat st {};
    // Looks for a known file through the returned descriptor, which proves that it is the right
    // folder. The last name can't serve for that in the "dangling" row, since "nothing" doesn't
    // exist.
    EXPECT_EQ(::fstatat(folder.get(), c.folder_file, &st, 0), 0) << c.path;
  }
}

TEST_F(Beneath, CopiesTestsAndFoldersStayInside) {
  write_file(dir_.at("target/old.dll"), "old");
  fs::create_symlink("../outside/secret", dir_.at("target/out.dll"));
  fs::create_symlink("old.dll", dir_.at("target/alias.dll"));
  // An absolute link that stays inside the target folder, to be followed just like the relative
  // one above.
  fs::create_symlink(dir_.at("target/old.dll"), dir_.at("target/absolute.dll"));
  fs::create_symlink("../outside", dir_.at("target/out_dir"));
  const std::string target = dir_.at("target") + "/";
  const FolderRoot target_root(target);
  const auto copy = [&](const char* from, const char* to) {
    // Opened beneath the source root first. When that is refused, the copy isn't started and the
    // target is left alone. O_NONBLOCK keeps a pipe from holding up the open.
    const Fd source(OpenBeneath(root_, from, O_RDONLY | O_NONBLOCK));
    return source.valid() && CopyIntoFolder(source.get(), target_root, to, false);
  };
  EXPECT_TRUE(copy("to_file", "new.dll"));
  EXPECT_EQ(read_file(target + "new.dll"), "file");
  EXPECT_TRUE(copy("dir/inner", "alias.dll"));  // replaces the file the link names
  EXPECT_EQ(read_file(target + "old.dll"), "inner");
  // Ends in the same old.dll as the copy before, this time by the absolute link, so the contents
  // change from "inner" to "file".
  EXPECT_TRUE(copy("absolute_in", "absolute.dll"));
  EXPECT_EQ(read_file(target + "old.dll"), "file");
  // The copy has to replace the file behind a link and leave the link in place. Renaming the new
  // file over the link would turn it into a regular file.
  EXPECT_TRUE(fs::is_symlink(target + "alias.dll"));
  EXPECT_TRUE(fs::is_symlink(target + "absolute.dll"));
  // These three fail on the source side. The two with "out.dll" and "out_dir" below have a good
  // source and fail on the target side.
  EXPECT_FALSE(copy("out", "x.dll"));
  EXPECT_FALSE(copy("absolute_out", "x.dll"));
  EXPECT_FALSE(copy("environ", "x.dll"));
  EXPECT_FALSE(copy("file", "out.dll"));
  EXPECT_FALSE(copy("file", "out_dir/x.dll"));
  // The folder itself can be opened for reading, as the table of links shows, so here it is the
  // copy that refuses.
  EXPECT_FALSE(copy("dir", "x.dll"));
  EXPECT_EQ(read_file(dir_.at("outside/secret")), "secret");
  EXPECT_EQ(names_in(dir_.at("outside")), Names{"secret"});
  // Neither x.dll nor a temporary file may be left by the refused copies.
  EXPECT_EQ(names_in(target),
            (Names{"absolute.dll", "alias.dll", "new.dll", "old.dll", "out.dll", "out_dir"}));

  EXPECT_TRUE(FileExists(root_, "chain"));
  EXPECT_TRUE(FileExists(root_, "absolute_dir\\inner"));
  EXPECT_FALSE(FileExists(root_, "out"));
  EXPECT_FALSE(FileExists(root_, "absolute_out"));
  EXPECT_FALSE(FileExists(root_, "dir"));
  EXPECT_TRUE(DirectoryExists(root_, "to_dir"));
  EXPECT_TRUE(DirectoryExists(root_, "absolute_dir"));
  EXPECT_FALSE(DirectoryExists(root_, "out_dir"));
  // Made through a link, so the new folder appears in root/dir, where the listing below looks for
  // it.
  EXPECT_TRUE(CreateDir(root_, "to_dir\\made"));
  EXPECT_TRUE(CreateDir(root_, "absolute_dir\\made2"));
  EXPECT_EQ(names_in(dir_.at("root/dir")),
            (Names{"absolute_chain", "escape", "inner", "made", "made2", "sub", "up"}));
  EXPECT_FALSE(CreateDir(root_, "out_dir\\made"));
  EXPECT_FALSE(CreateDir(root_, "dangling"));  // a link is not made into a folder
  EXPECT_EQ(names_in(dir_.at("outside")), Names{"secret"});
}

// ---------------------------------------------------------------------- copy

TEST(Copy, TemporaryNameFollowsTheTarget) {
  // The same target must give the same name each time; the next test relies on this, as a later
  // copy finds a leftover by it.
  const std::string name = TemporaryNameFor("a.dll");
  EXPECT_EQ(name, TemporaryNameFor("a.dll"));
  EXPECT_NE(name, TemporaryNameFor("b.dll"));
  EXPECT_NE(name, TemporaryNameFor("a.dl"));
  // Made up of 9 characters for the prefix, 16 hexadecimal digits and 4 for ".tmp": 9 + 16 + 4 =
  // 29.
  ASSERT_EQ(name.size(), 29u);
  EXPECT_TRUE(name.starts_with(".brisolk-")) << name;
  EXPECT_TRUE(name.ends_with(".tmp")) << name;
  EXPECT_EQ(name.substr(9, 16).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
}

// A copy killed between linking its new file under the temporary name and
// the rename leaves that file behind; the next copy of the same file replaces
// it and leaves nothing, and never writes through what it found there.
TEST(Copy, LeftoverTemporaryIsReplacedByTheNextCopy) {
  ScratchFolder dir;
  write_file(dir.at("package/a.dll"), "new");
  write_file(dir.at("outside/secret"), "secret");
  const FolderRoot package(dir.at("package"));
  // The temporary file lies in the same folder as its target, so the final rename stays within one
  // folder.
  const std::string stale = dir.at("product/" + TemporaryNameFor("a.dll"));
  const struct {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; they get the
    // scratch folder and the leftover's path as arguments.
    void (*make)(const ScratchFolder&, const std::string&);
    bool copies;
  } cases[] = {
      {"a whole file", [](const ScratchFolder&, const std::string& at) { write_file(at, "stale"); },
       true},
      {"a hard link to a file outside",
       [](const ScratchFolder& d, const std::string& at) {
         // Both names share one file. Writing into the leftover instead of replacing it would
         // change "secret", which the last check would notice.
         fs::create_hard_link(d.at("outside/secret"), at);
       },
       true},
      {"a link to a place outside",
       [](const ScratchFolder& d, const std::string& at) {
         // The target doesn't exist yet. Creating a file through this link would make
         // "outside/made", which the listing of "outside" would show.
         fs::create_symlink(d.at("outside/made"), at);
       },
       true},
      {"a folder", [](const ScratchFolder&, const std::string& at) { fs::create_directory(at); },
       false},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.at("product"));
    write_file(dir.at("product/a.dll"), "old");
    c.make(dir, stale);
    // Opened anew in each round, because the product folder was removed and made again; an earlier
    // root would still refer to the removed one.
    const FolderRoot product(dir.at("product"));
    // A folder under the temporary name is not cleared away, so that copy fails and the old file
    // must remain whole.
    EXPECT_EQ(CopyFile(package, product, "a.dll"), c.copies) << c.what;
    EXPECT_EQ(read_file(dir.at("product/a.dll")), c.copies ? "new" : "old") << c.what;
    // After the failed copy the folder under the temporary name is still there, so the listing is
    // checked only for successful ones.
    if (c.copies) {
      EXPECT_EQ(names_in(dir.at("product")), Names{"a.dll"}) << c.what;
    }
    EXPECT_EQ(names_in(dir.at("outside")), Names{"secret"}) << c.what;
    EXPECT_EQ(read_file(dir.at("outside/secret")), "secret") << c.what;
  }
}

// ------------------------------------------------------------ swapped folders

// Someone who may write beside the package and the product folder exchanges
// each with a link to a folder elsewhere, again and again, while the copies
// run: every copy still reads from the package and writes into the product
// folder as they were opened, also through an absolute link inside each.
TEST(SwappedFolders, CopiesStayInTheFoldersOpenedFirst) {
  ScratchFolder dir;
  for (const char* folder : {"package", "package_elsewhere"}) {
    write_file(dir.at(std::string(folder) + "/bin/a.dll"), std::string("from ") + folder);
    // The link holds the full path by the folder's first name. During a swap that path leads to
    // the other folder, so a plain lookup would end up elsewhere. Followed from the opened root,
    // the part after its real path is just "bin".
    fs::create_symlink(dir.at(folder) + "/bin", dir.at(std::string(folder) + "/abs"));
  }
  for (const char* folder : {"product", "product_elsewhere"}) {
    fs::create_directories(dir.at(std::string(folder) + "/bin"));
    fs::create_symlink(dir.at(folder) + "/bin", dir.at(std::string(folder) + "/abs"));
  }
  fs::create_symlink(dir.at("package_elsewhere"), dir.at("package_swap"));
  fs::create_symlink(dir.at("product_elsewhere"), dir.at("product_swap"));
  // Both roots have to be opened before the swapper starts; they fix which folders the copies
  // belong to.
  const FolderRoot package(dir.at("package"));
  const FolderRoot product(dir.at("product"));

  constexpr int kRounds = 500;
  int failed = 0;
  {
    FolderSwapper swapper(
        {{dir.at("package"), dir.at("package_swap")}, {dir.at("product"), dir.at("product_swap")}});
    for (int i = 0; i < kRounds; ++i) {
      // Even rounds take the direct path and odd ones the absolute link. Both name the same a.dll,
      // so it is replaced again and again and adds just one entry to the folder.
      if (!CopyFile(package, product, i % 2 == 0 ? "bin\\a.dll" : "abs\\a.dll")) ++failed;
      if (!FileExists(product, "abs\\a.dll") || !FileExists(package, "abs\\a.dll")) ++failed;
      // A new name each round, since CreateDir fails on a folder that exists already.
      if (!CreateDir(product, "abs\\" + std::to_string(i))) ++failed;
    }
    // Without a single swap the rounds above would prove nothing.
    EXPECT_GT(swapper.swaps(), 0);
  }
  EXPECT_EQ(failed, 0);
  // The checks by name start after the block has ended the swapper, since they need the names to
  // stand for their first folders again.
  EXPECT_EQ(read_file(dir.at("product/bin/a.dll")), "from package");
  // 500 folders from the rounds and a.dll make 501. A temporary file left behind would raise the
  // number.
  EXPECT_EQ(names_in(dir.at("product/bin")).size(), kRounds + 1u);
  EXPECT_EQ(names_in(dir.at("product_elsewhere")), (Names{"abs", "bin"}));
  // Nothing may have been written to the other product folder, neither a copied file nor one of
  // the numbered folders.
  EXPECT_TRUE(names_in(dir.at("product_elsewhere/bin")).empty());
  EXPECT_EQ(read_file(dir.at("package_elsewhere/bin/a.dll")), "from package_elsewhere");
}

}  // namespace
