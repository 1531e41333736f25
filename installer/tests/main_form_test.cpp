#include <gtest/gtest.h>

#include "file_fixture.h"
#include "test_support.h"

using file_fixture::ScratchFolder;
using file_fixture::write_file;

TEST(MainFormPictures, BrokenAndValidUpdate) {
  ScratchFolder package;
  TMainForm* broken = CreateMainFormIn(package.folder());
  broken->Show();
  SavePicture(*broken, "main_form_broken_update");
  delete broken;

  write_file(package.at("zr_upd.ini"), "ZR_OSTYPE 2\nZR_VERSION 11.0\nZR_REVISION 5\nZR_EDITION 1\nZR_UPD 1\nbin\\korvo.exe\nZR_END\n");
  TMainForm* valid = CreateMainFormIn(package.folder());
  MainFormFields f{*valid};
  f.InstChecked() = true;
  f.InstDir() = "/opt/vkostev/";
  f.InstOsType() = 2;
  f.InstVersion() = "11.0";
  f.InstRevision() = 3;
  f.InstEdition() = 1;
  valid->Show();
  SavePicture(*valid, "main_form_valid_update");
  delete valid;
}
