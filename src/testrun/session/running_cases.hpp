#pragma once
// The cases running right now, kept where a crash report can read them: a fixed table
// of atomics, one place per thread that works for a case.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "testrun/case.hpp"

namespace corvane::testrun {

class CapturedOutput;
class RunSession;

/// The table: its first `capacity` places belong to cases' own threads, the rest to
/// their helper threads. Sized before the first case starts and left alone until the
/// last one ended, so that a handler may walk it.
class RunningCaseTable {
 public:
  /// Helper threads come and go in numbers no setting bounds; past this many at once,
  /// the output of the newest is missing from a crash report (it still joins its case's).
  static constexpr std::size_t helper_places = 256;

  struct Place {
    std::atomic<const CaseDescriptor*> descriptor{nullptr};
    std::atomic<const CapturedOutput*> output{nullptr};
  };
  static_assert(std::atomic<const CaseDescriptor*>::is_always_lock_free);
  static_assert(std::atomic<const CapturedOutput*>::is_always_lock_free);

  enum class Role : std::uint8_t { Case, Helper };

  void prepare(std::size_t capacity);

  /// The places of cases' own threads, then those of helper threads.
  std::size_t case_places() const noexcept { return capacity_; }
  std::size_t all_places() const noexcept { return count_; }
  const Place& operator[](std::size_t i) const noexcept { return places_[i]; }

  /// Takes a free place of `role` for `descriptor`; `all_places()` when none is free.
  std::size_t take(const CaseDescriptor& descriptor, const CapturedOutput* output,
                   Role role) noexcept;
  /// Frees place `i`.
  void free(std::size_t i) noexcept;

 private:
  std::vector<std::unique_ptr<Place[]>> tables_;  ///< see prepare
  Place* places_ = nullptr;                       ///< the last of them
  std::size_t allocated_ = 0;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
};

/// Marks the calling thread as working for `descriptor`, whose captured output so far
/// is `output` (null: not captured), for as long as it is alive: as the case's own
/// thread, or as one of its helper threads (any thread started while a case runs).
/// Nothing without an open session.
class CaseThreadMark {
 public:
  using Role = RunningCaseTable::Role;

  CaseThreadMark(const CaseDescriptor& descriptor, const CapturedOutput* output,
                 Role role = Role::Case);
  ~CaseThreadMark();
  CaseThreadMark(const CaseThreadMark&) = delete;
  CaseThreadMark& operator=(const CaseThreadMark&) = delete;

  /// The case the calling thread works for while a mark of it is alive, even without a
  /// session or a place; null otherwise. Safe in a signal handler.
  static const CaseDescriptor* case_of_this_thread() noexcept;

 private:
  const CaseDescriptor* previous_;  ///< the thread's mark before this one
  RunSession* session_ = nullptr;   ///< set when a place was taken
  std::size_t place_ = 0;
  unsigned run_ = 0;  ///< the session's run that the place belongs to
};

}  // namespace corvane::testrun
