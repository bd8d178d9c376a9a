#pragma once
// How a check shows a value it compared: what a reader needs to see why two sides differ.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

namespace corvane::testrun {

/// The one place a suite teaches the checks to show a type of its own. Specialise it
/// with a `static void print(std::string& out, const T& value)` that appends the text:
///
///     template <> struct testrun::ValuePrinter<Money> {
///       static void print(std::string& out, const Money& m) { out += m.to_text(); }
///     };
///
/// It is asked before anything else, `operator<<` included.
template <class T>
struct ValuePrinter {};

namespace detail {

/// How many elements of a range are shown before the rest is only counted.
inline constexpr std::size_t shown_elements = 32;

/// Text as a quoted literal: quotes, backslashes, control characters, invisible and
/// look-alike characters (a no-break space, zero-width and other format characters)
/// and ill-formed bytes escaped, so a difference in whitespace or an invisible byte shows.
void append_quoted_text(std::string& out, std::string_view text);
/// A character the same way, between apostrophes.
void append_quoted_character(std::string& out, char character);
/// A floating-point value in the fewest digits that read back as the same value, so
/// that two different values never show alike.
void append_floating(std::string& out, float value);
void append_floating(std::string& out, double value);
void append_floating(std::string& out, long double value);
/// An address, or "nullptr".
void append_pointer(std::string& out, const volatile void* address);
/// What `write` puts on a stream for `value`. The stream lives in the library, so a
/// suite that includes the checks needs no stream header of its own.
void append_streamed(std::string& out, const void* value,
                     void (*write)(std::ostream& out, const void* value));
/// What is shown for a value that has no text form.
void append_unprintable(std::string& out, std::size_t size);
/// The unit of a duration whose tick is `numerator / denominator` seconds: "ms", "s",
/// "min", ..., or "[n/d]s" for a tick with no name.
void append_duration_unit(std::string& out, std::intmax_t numerator, std::intmax_t denominator);
/// How many elements past those shown a range without a size is stepped through to
/// count them.
inline constexpr std::size_t counted_elements = 10000;
/// The tail of a range cut after `shown_elements`: how many more there are, or, with
/// `uncounted` set, that there are more than `left`.
void append_elements_left(std::string& out, std::size_t left, bool uncounted);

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

template <class T>
concept has_printer = requires(std::string& out, const T& value) {
  ValuePrinter<T>::print(out, value);
};

template <class T>
concept iterable = requires(const T& value) {
  std::begin(value);
  std::end(value);
};

// Known by their shape rather than by name, so that the checks need neither <chrono>
// nor <filesystem>, both costly to every file that includes them.
template <class T>
concept duration_like = requires(const T& value) {
  typename T::rep;
  T::period::num;
  T::period::den;
  value.count();
  T::zero();
};
template <class T>
concept path_like = requires(const T& value) {
  value.native();
  value.root_name();
  value.filename();
  value.string();
  value.lexically_normal();
};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_variant : std::false_type {};
template <class... Ts>
struct is_variant<std::variant<Ts...>> : std::true_type {};

template <class T>
struct is_tuple : std::false_type {};
template <class... Ts>
struct is_tuple<std::tuple<Ts...>> : std::true_type {};
template <class A, class B>
struct is_tuple<std::pair<A, B>> : std::true_type {};

/// A character pointer that points nowhere: text that cannot be read.
template <class T>
constexpr bool is_null_text(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    return value == nullptr;
  } else {
    return false;
  }
}

/// A magnitude of up to 128 bits, `high` * 2^64 + `low`, with its sign, written by the
/// library's one digit writer.
void append_wide_magnitude(std::string& out, bool negative, std::uint64_t high, std::uint64_t low);

/// A whole number wider than `long long` (a 128-bit one, where the compiler has it as
/// an extension), which `std::to_string` has no overload for.
template <class T>
void append_wide_whole_number(std::string& out, T value) {
  using Unsigned = std::make_unsigned_t<T>;
  bool negative = false;
  if constexpr (std::is_signed_v<T>) negative = value < 0;
  // Negated as unsigned, so that the smallest value has a magnitude too.
  const Unsigned magnitude =
      negative ? Unsigned(0) - static_cast<Unsigned>(value) : static_cast<Unsigned>(value);
  std::uint64_t high = 0;
  if constexpr (std::numeric_limits<Unsigned>::digits > 64) {
    high = static_cast<std::uint64_t>(magnitude >> 64);
  }
  append_wide_magnitude(out, negative, high, static_cast<std::uint64_t>(magnitude));
}

/// Appends `value` as `value_text` shows it.
template <class T>
void append_value(std::string& out, const T& value);

// An element reached through a proxy (`std::vector<bool>`'s) is shown as the value it
// stands for.
template <class Range, class Element>
void append_element(std::string& out, const Element& element) {
  if constexpr (requires { typename Range::value_type; }) {
    using Value = typename Range::value_type;
    if constexpr (!std::is_same_v<Element, Value> && std::is_convertible_v<const Element&, Value>) {
      append_value(out, static_cast<Value>(element));
      return;
    }
  }
  append_value(out, element);
}

template <class Range>
void append_range(std::string& out, const Range& range) {
  auto at = std::begin(range);
  const auto end = std::end(range);
  if (at == end) {
    out += "{}";
    return;
  }
  out += "{ ";
  std::size_t shown = 0;
  for (; at != end && shown < shown_elements; ++at, ++shown) {
    if (shown > 0) out += ", ";
    append_element<Range>(out, *at);
  }
  if constexpr (requires { std::size(range); }) {
    const auto size = static_cast<std::size_t>(std::size(range));
    if (size > shown) append_elements_left(out, size - shown, false);
  } else {
    // A range without a size may have no end (`std::views::iota(0)`): counted only so far.
    std::size_t left = 0;
    for (; at != end && left < counted_elements; ++at) ++left;
    if (left > 0) append_elements_left(out, left, at != end);
  }
  out += " }";
}

template <class Tuple>
void append_tuple(std::string& out, const Tuple& tuple) {
  out += '(';
  std::apply(
      [&out](const auto&... element) {
        [[maybe_unused]] bool first = true;
        [[maybe_unused]] const auto next = [&](const auto& shown) {
          if (!first) out += ", ";
          first = false;
          append_value(out, shown);
        };
        (next(element), ...);
      },
      tuple);
  out += ')';
}

template <class Variant>
void append_variant(std::string& out, const Variant& variant) {
  if (variant.valueless_by_exception()) {
    out += "std::variant(valueless)";
    return;
  }
  out += "std::variant(index ";
  out += std::to_string(variant.index());
  out += ": ";
  std::visit([&out](const auto& alternative) { append_value(out, alternative); }, variant);
  out += ')';
}

template <class T>
void append_value(std::string& out, const T& value) {
  if constexpr (has_printer<T>) {
    ValuePrinter<T>::print(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += value ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    out += "nullptr";
  } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
    out += "std::nullopt";
  } else if constexpr (std::is_same_v<T, std::monostate>) {
    out += "std::monostate";
  } else if constexpr (std::is_same_v<T, char>) {
    append_quoted_character(out, value);
  } else if constexpr (text_like<T>) {
    if (is_null_text(value)) {
      out += "nullptr";
    } else {
      append_quoted_text(out, std::string_view(value));
    }
  } else if constexpr (std::is_integral_v<T> && sizeof(T) > sizeof(long long)) {
    append_wide_whole_number(out, value);
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    append_floating(out, value);
  } else if constexpr (std::is_pointer_v<T> && std::is_object_v<std::remove_pointer_t<T>>) {
    append_pointer(out, value);
  } else if constexpr (duration_like<T>) {
    append_value(out, value.count());
    append_duration_unit(out, T::period::num, T::period::den);
  } else if constexpr (path_like<T>) {
    append_quoted_text(out, value.string());
  } else if constexpr (streamable<T>) {
    append_streamed(out, &value, [](std::ostream& stream, const void* shown) {
      stream << *static_cast<const T*>(shown);
    });
  } else if constexpr (is_optional<T>::value) {
    if (!value) {
      out += "std::nullopt";
    } else {
      out += "std::optional(";
      append_value(out, *value);
      out += ')';
    }
  } else if constexpr (is_variant<T>::value) {
    append_variant(out, value);
  } else if constexpr (is_tuple<T>::value) {
    append_tuple(out, value);
  } else if constexpr (iterable<T>) {
    append_range(out, value);
  } else if constexpr (std::is_enum_v<T>) {
    append_value(out, static_cast<std::underlying_type_t<T>>(value));
  } else {
    append_unprintable(out, sizeof(T));
  }
}

}  // namespace detail

/// `value` as a check shows it: what `ValuePrinter<T>` writes, when the suite
/// specialised it; `true`/`false`; text quoted (`"ab\n"`), a `char` between apostrophes;
/// numbers in full (floating point to the last digit that tells two values apart);
/// an address; a duration with its unit (`150ms`); a path quoted; what `operator<<`
/// writes, when the type has one; `std::optional(3)` or `std::nullopt`;
/// `std::variant(index 1: "a")`; a pair or tuple as `(1, "a")`; a range (containers,
/// `std::span`, `std::array`, maps as their pairs) as `{ 1, 2, 3 }`, cut after 32
/// elements with a count of the rest (a range without a size, which may have no end,
/// stepped through for at most 10000 more: `... more than 10000 more`); an enumeration's number;
/// otherwise
/// `<unprintable N-byte value>`.
template <class T>
std::string value_text(const T& value) {
  std::string out;
  detail::append_value(out, value);
  return out;
}

}  // namespace corvane::testrun
