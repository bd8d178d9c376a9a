#pragma once
// Context shown with a failure: what a case was doing when a check failed.
//
//     for (const auto& [from, to] : moves) {
//       TESTRUN_CAPTURE(from, to);             // from := 3, to := "poll"
//       testrun::note step("after ", count, " moves");
//       testrun::check(board.allows(from, to));
//     }
//
// Each lives to the end of its scope and is shown, on its own line under "context:", with
// every failure of its thread meanwhile, innermost last. A helper thread has a context of
// its own. Values are held by reference (a temporary by value) and formatted only when a
// failure is shown: in a loop of passing checks they cost no allocation.

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "testrun/context_frame.hpp"
#include "testrun/unique_name.hpp"
#include "testrun/value_text.hpp"

namespace corvane::testrun {
namespace detail {

/// The names of `TESTRUN_CAPTURE(a, f(b, c))`, split at the commas between arguments.
void append_captured(std::string& out, std::string_view names,
                     void (*write_value)(std::string& out, const void* values, std::size_t index),
                     const void* values, std::size_t count);

/// Appends `piece` as a note shows it: text as it is, other values as a check shows them.
template <class T>
void append_piece(std::string& out, const T& piece) {
  if constexpr (text_like<T> && !std::is_same_v<T, std::nullptr_t>) {
    if (is_null_text(piece)) {
      out += "nullptr";
    } else {
      out += std::string_view(piece);
    }
  } else if constexpr (std::is_same_v<T, char>) {
    out += piece;
  } else {
    append_value(out, piece);
  }
}

template <class... Values>
class Capture {
 public:
  explicit Capture(std::string_view names, Values&&... values)
      : names_(names), values_(std::forward<Values>(values)...) {
    frame_.write = &write;
    frame_.owner = this;
    push_context(frame_);
  }
  ~Capture() { pop_context(frame_); }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

 private:
  static void write(std::string& out, const void* owner) {
    const Capture& self = *static_cast<const Capture*>(owner);
    append_captured(out, self.names_, &write_value, &self.values_, sizeof...(Values));
  }
  static void write_value(std::string& out, const void* values, std::size_t index) {
    const auto& tuple = *static_cast<const std::tuple<Values...>*>(values);
    std::size_t at = 0;
    std::apply(
        [&](const auto&... value) { ((at++ == index ? append_value(out, value) : void()), ...); },
        tuple);
  }

  ContextFrame frame_;
  std::string_view names_;
  std::tuple<Values...> values_;
};

template <class... Values>
Capture(std::string_view, Values&&...) -> Capture<Values...>;

}  // namespace detail

/// A note made of `pieces`, shown with every failure of its thread while it lives: texts
/// as they are, other values as a check shows them.
///
///     testrun::note attempt("attempt ", i, " of ", tries);   // attempt 2 of 5
template <class... Pieces>
class note {
 public:
  explicit note(Pieces&&... pieces) : pieces_(std::forward<Pieces>(pieces)...) {
    frame_.write = &write;
    frame_.owner = this;
    detail::push_context(frame_);
  }
  ~note() { detail::pop_context(frame_); }
  note(const note&) = delete;
  note& operator=(const note&) = delete;

 private:
  static void write(std::string& out, const void* owner) {
    const note& self = *static_cast<const note*>(owner);
    std::apply([&](const auto&... piece) { (detail::append_piece(out, piece), ...); },
               self.pieces_);
  }

  detail::ContextFrame frame_;
  std::tuple<Pieces...> pieces_;
};

template <class... Pieces>
note(Pieces&&...) -> note<Pieces...>;

}  // namespace corvane::testrun

/// Shows each expression with its value, `x := 3, y := "poll"`, with every failure of the
/// thread until the end of the scope.
#define TESTRUN_CAPTURE(...)                                                                    \
  const ::corvane::testrun::detail::Capture TESTRUN_DETAIL_JOIN(testrun_capture_, __COUNTER__)( \
      #__VA_ARGS__, __VA_ARGS__)
