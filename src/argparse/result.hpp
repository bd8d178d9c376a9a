#pragma once
// A value or a ParseError: what every parse and conversion returns.

#include <string_view>
#include <utility>
#include <variant>

#include "argparse/parse_error.hpp"

namespace argparse {

namespace detail {
/// Stops the process with a message naming the accessor and, when there is one, the
/// error that was there instead of a value: reading the wrong side of a Result is a
/// defect of the caller, which no input can cause, and must not go on as undefined
/// behaviour.
[[noreturn]] void wrong_side_of_result(std::string_view accessor, const ParseError* error);
}  // namespace detail

/// Either a `T` or a `ParseError`. Accessing the wrong side stops the process with a
/// message saying so.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(ParseError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT
  /// A value made in place from `args`, never moved.
  template <class... Args>
  explicit Result(std::in_place_t, Args&&... args)
      : v_(std::in_place_index<0>, std::forward<Args>(args)...) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return *value_or_stop(); }
  const T& value() const& { return *value_or_stop(); }
  T&& value() && { return std::move(*value_or_stop()); }
  ParseError& error() & { return *error_or_stop(); }
  const ParseError& error() const& { return *error_or_stop(); }
  ParseError&& error() && { return std::move(*error_or_stop()); }

  T* operator->() { return value_or_stop(); }
  const T* operator->() const { return value_or_stop(); }

 private:
  T* value_or_stop() { return const_cast<T*>(std::as_const(*this).value_or_stop()); }
  const T* value_or_stop() const {
    const T* v = std::get_if<0>(&v_);
    if (v == nullptr) detail::wrong_side_of_result("value()", std::get_if<1>(&v_));
    return v;
  }
  ParseError* error_or_stop() {
    return const_cast<ParseError*>(std::as_const(*this).error_or_stop());
  }
  const ParseError* error_or_stop() const {
    const ParseError* e = std::get_if<1>(&v_);
    if (e == nullptr) detail::wrong_side_of_result("error()", nullptr);
    return e;
  }

  std::variant<T, ParseError> v_;
};

}  // namespace argparse
