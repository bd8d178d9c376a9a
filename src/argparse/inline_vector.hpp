#pragma once
// A sequence whose first N elements live inside the object itself, so that a parse of
// an ordinary command keeps its results without a heap allocation. Past N elements
// everything moves to the heap, and the sequence goes on as a std::vector would.

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace corvane::argparse::detail {

template <class T, std::size_t N>
class InlineVector {
 public:
  InlineVector() = default;
  InlineVector(InlineVector&& other) noexcept { take_from(other); }
  InlineVector& operator=(InlineVector&& other) noexcept {
    if (this != &other) {
      clear();
      take_from(other);
    }
    return *this;
  }
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;
  ~InlineVector() { clear(); }

  std::size_t size() const { return spilled() ? heap_.size() : size_; }
  bool empty() const { return size() == 0; }

  T& operator[](std::size_t i) { return spilled() ? heap_[i] : slots_[i].value; }
  const T& operator[](std::size_t i) const { return spilled() ? heap_[i] : slots_[i].value; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (!spilled()) {
      if (size_ < N) {
        T* made = std::construct_at(&slots_[size_].value, std::forward<Args>(args)...);
        ++size_;
        return *made;
      }
      spill();
    }
    return heap_.emplace_back(std::forward<Args>(args)...);
  }

  /// Appends one element made from each of `sources`, in order, as emplace_back does.
  template <class Sources>
  void append_each(const Sources& sources) {
    if (!spilled() && size_ + std::size(sources) <= N) {
      // The usual case, without a check per element.
      std::size_t made = size_;
      for (const auto& source : sources) std::construct_at(&slots_[made++].value, source);
      size_ = made;
      return;
    }
    for (const auto& source : sources) emplace_back(source);
  }

  void clear() {
    for (std::size_t i = 0; i < size_; ++i) std::destroy_at(&slots_[i].value);
    size_ = 0;
    heap_.clear();
    spilled_ = false;
  }

 private:
  // An element's storage; the union keeps it unconstructed until emplace_back makes it.
  union Slot {
    Slot() {}
    ~Slot() {}
    T value;
  };

  // Once spilled, the heap holds every element and the inline slots none. Asked on every
  // access, so it is a flag of its own rather than a look at the heap's bounds.
  bool spilled() const { return spilled_; }

  void spill() {
    heap_.reserve(2 * N);
    for (std::size_t i = 0; i < size_; ++i) heap_.push_back(std::move(slots_[i].value));
    const std::size_t moved = size_;
    size_ = 0;
    for (std::size_t i = 0; i < moved; ++i) std::destroy_at(&slots_[i].value);
    spilled_ = true;
  }

  void take_from(InlineVector& other) {
    heap_.swap(other.heap_);
    spilled_ = other.spilled_;
    for (std::size_t i = 0; i < other.size_; ++i) {
      std::construct_at(&slots_[i].value, std::move(other.slots_[i].value));
    }
    size_ = other.size_;
    other.clear();
  }

  Slot slots_[N];
  std::size_t size_ = 0;  ///< constructed inline slots
  bool spilled_ = false;
  std::vector<T> heap_;
};

}  // namespace corvane::argparse::detail
