#include "compatibility.h"

#include <cstdio>

const char* OsTypeName(int os_type) {
  switch (os_type) {
    case 1: return "Win32 OS";
    case 2: return "Win64 OS";
    default: return nullptr;
  }
}

const char* EditionName(int edition) {
  switch (edition) {
    case 1: return "Orvanix edition";
    case 2: return "Pelsinor edition";
    case 3: return "Quardane edition";
    case 4: return "Rethel(サーバー)";
    default: return nullptr;
  }
}

std::string RevisionText(int revision) {
  char text[32];
  std::snprintf(text, sizeof text, "(rev.%03d)", revision);
  return text;
}

CompatibilityReport CheckCompatibility(const UpdateDescription& update,
                                       const Installation& installed, const FolderRoot& package,
                                       const FolderRoot& product) {
  CompatibilityReport report;
  // The line of check `index`: its text and verdict; a failed check counts.
  const auto check = [&report](size_t index, const std::string& text, bool passed) {
    report.Lines[index] = text + (passed ? " ⇒ ＯＫ" : " ⇒ 不適合");
    if (!passed) ++report.Mismatches;
  };

  // The installation's type is named; equal unknown types do not pass.
  const char* os = OsTypeName(installed.InstOsType);
  check(0, std::string("ＯＳタイプ : ") + (os ? os : "UNKNOWN"),
        os && installed.InstOsType == update.UpdOsType);

  // An update that names no version fits none.
  check(1, "バージョン : " + installed.InstVersion,
        !update.UpdVersion.empty() && update.UpdVersion == installed.InstVersion);

  const char* edition = EditionName(installed.InstEdition);
  check(2, std::string("エディション : ") + (edition ? edition : "UNKNOWN"),
        edition && installed.InstEdition == update.UpdEdition);

  // An unknown revision on either side fails; the installation may not be
  // past the update. The same revision passes and says so.
  const std::string revision = "現在リビジョン : " + RevisionText(installed.InstRevision);
  if (update.UpdRevision == -1 || installed.InstRevision == -1 ||
      installed.InstRevision > update.UpdRevision)
    check(3, revision, false);
  else if (installed.InstRevision == update.UpdRevision)
    report.Lines[3] = revision + " ⇒ ＯＫ (同rev)";
  else
    check(3, revision, true);

  // Every entry is tested in both folders; a folder is no file.
  int missing = 0;
  for (int i = 0; i < UsedEntries(update.UpdList); ++i) {
    if (!FileExists(package, update.UpdList.Names[i])) ++missing;
    if (!FileExists(product, update.UpdList.Names[i])) ++missing;
  }
  check(4, "更新ファイル群 : ", missing == 0);
  return report;
}
