#pragma once
// How a check shows a value it compared: what a reader needs to see why two sides differ.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

namespace testrun {
namespace detail {

/// Text as a quoted literal: quotes, backslashes, control characters and ill-formed
/// bytes escaped, so a difference in whitespace or an invisible byte shows.
std::string quoted_text(std::string_view text);
/// A character the same way, between apostrophes.
std::string quoted_character(char character);
/// A floating-point value in the fewest digits that read back as the same value, so
/// that two different values never show alike.
std::string floating_text(float value);
std::string floating_text(double value);
std::string floating_text(long double value);
/// An address, or "nullptr".
std::string pointer_text(const volatile void* address);
/// What `write` puts on a stream for `value`. The stream lives in the library, so a
/// suite that includes the checks needs no stream header of its own.
std::string streamed_text(const void* value, void (*write)(std::ostream& out, const void* value));
/// What is shown for a value that has no text form.
std::string unprintable_text(std::size_t size);

/// Text-like values: strings, string views, character arrays and character pointers.
template <class T>
concept text_like = std::is_convertible_v<const T&, std::string_view> &&
    !std::is_same_v<std::remove_cvref_t<T>, std::nullptr_t>;

/// Values with an `operator<<` that a suite declared for them. Only declarations the
/// suite can see count: a stream's own members are never needed, since every built-in
/// type is shown above this rule.
template <class T>
concept streamable = requires(std::ostream& out, const T& value) {
  out << value;
};

/// A character pointer that points nowhere: text that cannot be read.
template <class T>
constexpr bool is_null_text(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    return value == nullptr;
  } else {
    return false;
  }
}

}  // namespace detail

/// `value` as a check shows it: `true`/`false`; text quoted (`"ab\n"`), a `char` between
/// apostrophes; numbers in full (floating point to the last digit that tells two values
/// apart); what `operator<<` writes, when the type has one; an enumeration's number; an
/// address; otherwise `<unprintable N-byte value>`.
template <class T>
std::string value_text(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return "nullptr";
  } else if constexpr (std::is_same_v<T, char>) {
    return detail::quoted_character(value);
  } else if constexpr (detail::text_like<T>) {
    if (detail::is_null_text(value)) return "nullptr";
    return detail::quoted_text(std::string_view(value));
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return detail::floating_text(value);
  } else if constexpr (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>) {
    return detail::pointer_text(value);
  } else if constexpr (detail::streamable<T>) {
    return detail::streamed_text(
        &value, [](std::ostream& out, const void* shown) { out << *static_cast<const T*>(shown); });
  } else if constexpr (std::is_enum_v<T>) {
    return value_text(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return detail::unprintable_text(sizeof(T));
  }
}

}  // namespace testrun
