#pragma once
// The five compatibility checks of an update against the chosen installation,
// in this order: operating-system type, version, edition, revision, and the
// presence of every replacement file in the package and in the product
// folder. Each gives one line that ends in its verdict, e.g.
//   ＯＳタイプ : Win64 OS ⇒ ＯＫ
//   バージョン : 10.0 ⇒ 不適合
//   エディション : Rethel(サーバー) ⇒ ＯＫ
//   現在リビジョン : (rev.005) ⇒ ＯＫ (同rev)
//   更新ファイル群 :  ⇒ 不適合
// Every check runs whatever the others give.

#include <array>
#include <string>

#include "paths/folder_root.h"
#include "update_ini.h"

// What an accepted pick read of the installation: the operating-system type
// by its probe files, the rest from its version file.
struct Installation {
  int InstOsType = 0;  // 0 no probe file found, 1 Win32, 2 Win64
  std::string InstVersion;
  int InstRevision = 0;  // -1 when the version file gives none
  int InstEdition = 0;   // 0 not recognised, else as UpdEdition
};

struct CompatibilityReport {
  std::array<std::string, 5> Lines;  // one line per check, in their order
  int Mismatches = 0;                // the checks that failed
  bool Passed() const { return Mismatches == 0; }
};

// Checks the installation against the update. The replacement files of
// update.UpdList are looked up beneath `package` and `product` (see
// FileExists): an entry that is no regular file in either of them, or that
// reaches one only by leaving its folder, fails the last check.
CompatibilityReport CheckCompatibility(const UpdateDescription& update,
                                       const Installation& installed, const FolderRoot& package,
                                       const FolderRoot& product);

// The names the window shows, shared by the update's summary and the checks:
// "Win32 OS" (1) and "Win64 OS" (2); the editions 1 to 4 as the check lines
// name them, "Orvanix edition" to "Rethel(サーバー)" with half-width
// parentheses. Null for any other value.
const char* OsTypeName(int os_type);
const char* EditionName(int edition);
// A revision in the form "(rev.%03d)": (rev.005), (rev.1234), (rev.-01).
std::string RevisionText(int revision);
