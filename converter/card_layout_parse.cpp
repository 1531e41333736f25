// Record layouts: the notation parsed (card_layout_notation.h) into what
// writing and reading a record need, the data fields in order and the blank
// record with the literals in place.

#include "card_layout.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "card_layout_notation.h"

namespace {

[[noreturn]] void layout_abort(std::string_view notation, std::string_view what) {
  std::string message = "zandrel: record layout \"";
  message.append(notation);
  message += "\": ";
  message.append(what);
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

Layout::Layout(std::string_view notation) : notation_(notation) {
  struct Sink {
    Layout& layout;
    void literal(std::size_t column, char c) {
      std::string& blank = layout.blank_record_;
      if (blank.size() <= column) blank.resize(column + 1, ' ');
      blank[column] = c;
    }
    void field(const Field& f) { layout.data_.push_back(f); }
  } sink{*this};
  const layout_notation::Shape shape = layout_notation::parse(notation, sink);
  if (const layout_notation::Fault& f = shape.fault; f.what != nullptr) {
    std::string what = f.what;
    if (f.column > 0) {
      // "width out of range at column 2"
      char digits[24];
      what += " at column ";
      what.append(digits, std::to_chars(digits, digits + sizeof digits, f.column).ptr);
    }
    fault(what);
  }
  blank_record_.resize(shape.length, ' ');
  length_ = shape.length;
  fields_ = shape.fields;
}

void Layout::fault(std::string_view what) const { layout_abort(notation_, what); }
