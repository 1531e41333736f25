// The example update of the demo, as the example generator writes it: the
// window started from its package passes every check on the product folder
// that the update fits and refuses the other one, and the update applies to
// the fitting folder without a failed step.
#include <gtest/gtest.h>

#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "example_update.h"
#include "file_fixture.h"
#include "test_support.h"

using file_fixture::read_file;
using file_fixture::ScratchFolder;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

class ExampleUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(example_update::write(root_.path(), error)) << error;
    ResultForm = new TResultForm(Application);
    form_ = CreateMainFormIn(root_.folder() + example_update::kPackage + "/");
    form_->Show();
  }
  void TearDown() override {
    delete form_;
    delete ResultForm;
    ResultForm = nullptr;
  }

  // The user picks one of the example's product folders; the five check
  // lines that the window then shows.
  Lines Pick(const char* product) {
    dialogs_->folders.push_back(root_.at(product));
    form_->InBtn->Click();
    const Lines shown = LinesOf(*form_->CheckList->Lines);
    return shown.size() > 6 ? Lines(shown.begin() + 1, shown.begin() + 6) : shown;
  }

  ScratchFolder root_;
  ScriptedDialogsScope dialogs_;
  TMainForm* form_ = nullptr;
};

bool Passes(const std::string& line) { return line.find("⇒ ＯＫ") != std::string::npos; }
bool Fails(const std::string& line) { return line.ends_with("⇒ 不適合"); }

TEST_F(ExampleUpdate, FitsOneProductFolderAndNotTheOther) {
  ASSERT_TRUE(form_->InBtn->Enabled) << "the description file is not usable";

  const Lines fits = Pick(example_update::kProductFits);
  ASSERT_EQ(fits.size(), 5u);
  EXPECT_TRUE(std::all_of(fits.begin(), fits.end(), Passes)) << ::testing::PrintToString(fits);
  EXPECT_TRUE(form_->ExecuteBtn->Enabled);

  const Lines misfit = Pick(example_update::kProductDoesNotFit);
  ASSERT_EQ(misfit.size(), 5u);
  EXPECT_TRUE(std::any_of(misfit.begin(), misfit.end(), Fails))
      << ::testing::PrintToString(misfit);
  EXPECT_FALSE(form_->ExecuteBtn->Enabled);

  EXPECT_TRUE(dialogs_->messages.empty());
  EXPECT_TRUE(dialogs_->exceptions.empty());
}

// Every file of the package but its description ends up in the product
// folder, so the package holds every file that its lists name.
TEST_F(ExampleUpdate, AppliesToTheFittingProductWithoutAFailedStep) {
  Pick(example_update::kProductFits);
  ASSERT_TRUE(form_->ExecuteBtn->Enabled);
  QTimer::singleShot(0, [] { ResultForm->BitBtn1->Click(); });
  form_->ExecuteBtn->Click();  // returns once the result window is closed

  EXPECT_EQ(MainFormFields{*form_}.FailCount(), 0);
  const fs::path package = root_.at(example_update::kPackage);
  const fs::path product = root_.at(example_update::kProductFits);
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(package)) {
    if (!e.is_regular_file() || e.path().filename() == "zr_upd.ini") continue;
    const fs::path installed = product / fs::relative(e.path(), package);
    EXPECT_EQ(read_file(installed.string()), read_file(e.path().string())) << installed;
    ++files;
  }
  EXPECT_EQ(files, 4);
}

}  // namespace
