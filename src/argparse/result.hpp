#pragma once
// A value or a ParseError: what every parse and conversion returns.

#include <utility>
#include <variant>

#include "parse_error.hpp"

namespace argparse {

/// Either a `T` or a `ParseError`. Accessing the wrong side is a programming error.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}  // NOLINT: implicit by design
  Result(ParseError error) : v_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return *std::get_if<0>(&v_); }
  const T& value() const& { return *std::get_if<0>(&v_); }
  T&& value() && { return std::move(*std::get_if<0>(&v_)); }
  ParseError& error() & { return *std::get_if<1>(&v_); }
  const ParseError& error() const& { return *std::get_if<1>(&v_); }
  ParseError&& error() && { return std::move(*std::get_if<1>(&v_)); }

  T* operator->() { return std::get_if<0>(&v_); }
  const T* operator->() const { return std::get_if<0>(&v_); }

 private:
  std::variant<T, ParseError> v_;
};

}  // namespace argparse
