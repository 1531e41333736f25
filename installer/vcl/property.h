#pragma once
// A value that tells its control when it is assigned, so that the control can
// mirror it into its Qt widget:  Label->Caption = "text";  if (Btn->Enabled) ...

#include <functional>
#include <ostream>
#include <utility>

template <class T>
class TProperty {
 public:
  TProperty(T value, std::function<void()> changed)
      : value_(std::move(value)), changed_(std::move(changed)) {}
  TProperty(const TProperty&) = delete;
  TProperty& operator=(const TProperty&) = delete;

  TProperty& operator=(T value) {
    value_ = std::move(value);
    if (changed_) changed_();
    return *this;
  }
  operator const T&() const { return value_; }
  const T& Get() const { return value_; }

  friend bool operator==(const TProperty& a, const T& b) { return a.value_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const TProperty& p) { return out << p.value_; }

 private:
  T value_;
  std::function<void()> changed_;
};
