#pragma once
// Strings, string lists, numbers and file names for the installer, by text
// alone (the file tests and steps work beneath a folder root: see
// paths/folder_root.h). Texts are byte strings (UTF-8 on this platform),
// compared byte for byte. Paths use '/' as separator; ExtractFilePath and
// ExtractFileName also split at '\'.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// The base of every exception the installer raises and shows.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// Raised by StrToInt for a text that is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// Decimal text, a minus sign for negative numbers, no digit grouping.
std::string IntToStr(int value);
// A decimal integer with an optional sign and nothing else, in the range of
// int; otherwise EConvertError "'text' は整数ではありません".
int StrToInt(const std::string& text);

// An ordered list of text lines.
class TStrings : public TObject {
 public:
  virtual void Add(const std::string& line) = 0;
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  virtual const std::string& Get(int index) const = 0;
  const std::string& operator[](int index) const { return Get(index); }
  void AddStrings(const TStrings& other);
};

class TStringList : public TStrings {
 public:
  void Add(const std::string& line) override { lines_.push_back(line); }
  void Clear() override { lines_.clear(); }
  int Count() const override { return static_cast<int>(lines_.size()); }
  const std::string& Get(int index) const override { return lines_.at(static_cast<size_t>(index)); }

 private:
  std::vector<std::string> lines_;
};

// The full path: relative to the current folder, "." and ".." components and
// repeated separators resolved by text alone; a trailing '/' is kept.
std::string ExpandFileName(const std::string& path);
// Everything up to and including the last '/' or '\' ("" without one).
std::string ExtractFilePath(const std::string& path);
// Everything after the last '/' or '\'.
std::string ExtractFileName(const std::string& path);
