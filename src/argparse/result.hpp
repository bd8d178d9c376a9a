#pragma once
// A value or a ParseError: what every parse and conversion returns.

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "argparse/parse_error.hpp"

namespace corvane::argparse {

/// What reading the wrong side of a `Result` throws, as `std::expected::value()` does:
/// a defect of the caller, which a test runner reports as its case's failure while the
/// other cases go on.
class BadResultAccess : public std::exception {
 public:
  BadResultAccess(std::string_view accessor, const ParseError* error);
  /// "argparse::Result::value() called on an error (Kind): message", or "... called on
  /// a value".
  const char* what() const noexcept override;
  /// The error that was there instead of a value; none when a value was.
  const std::optional<ParseError>& error() const noexcept { return error_; }

 private:
  std::string what_;
  std::optional<ParseError> error_;
};

namespace detail {
[[noreturn]] void wrong_side_of_result(std::string_view accessor, const ParseError* error);
}  // namespace detail

/// Either a `T` or a `ParseError`. Accessing the wrong side throws `BadResultAccess`.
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

}  // namespace corvane::argparse
