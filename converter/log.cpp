#include "log.h"

#include <cstdio>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

void log_message(const std::string& log_name, std::string_view message, bool start) {
  if (log_name.size() < 2) {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return;
  }
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(log_name.c_str(), start ? "wb" : "ab"));
  if (!file) return;
  std::string text;
  text.reserve(message.size() + 16);
  for (char c : message) {
    if (c == '\n') text += '\r';
    text += c;
  }
  text += "\r\n";
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::fflush(file.get());
}

std::string fill_message(std::string_view tmpl, std::initializer_list<std::string_view> fields) {
  std::string out;
  out.reserve(tmpl.size() + 64);
  auto field = fields.begin();
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] == '%' && i + 1 < tmpl.size() && (tmpl[i + 1] == 's' || tmpl[i + 1] == 'd') &&
        field != fields.end()) {
      out += *field++;
      ++i;
    } else {
      out += tmpl[i];
    }
  }
  return out;
}
