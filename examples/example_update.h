#pragma once
// The example update of the demo: an update package and two installed
// product folders, one that the update fits and one that it does not.
//
//   package/               zr_upd.ini and the update's files: VELDRIMANO
//                          KOSTEV 11.0, Orvanix edition, for Win64, brought
//                          to revision 4
//   product-fits/          the 64-bit Orvanix 11.0 at revision 2: every
//                          check passes
//   product-does-not-fit/  the same product installed for Win32: the
//                          operating-system check fails, and so does the
//                          replacement-file check (it lacks the 64-bit
//                          program)
//
// The installer's program is not among the files: whoever tries the update
// copies `brisolk` into package/.

#include <filesystem>
#include <string>

namespace example_update {

inline constexpr const char* kPackage = "package";
inline constexpr const char* kProductFits = "product-fits";
inline constexpr const char* kProductDoesNotFit = "product-does-not-fit";

// Writes the three folders into `folder`, creating it as needed. False, with
// the file that could not be written in `error`, on any failure.
bool write(const std::filesystem::path& folder, std::string& error);

}  // namespace example_update
