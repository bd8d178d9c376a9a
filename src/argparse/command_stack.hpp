#pragma once
// The chain of commands a parse has descended through, root first. Trees are shallow,
// so the first levels live inline and a parse of an ordinary tree never allocates here.

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "argparse/definition.hpp"

namespace argparse::detail {

class CommandStack {
 public:
  void push(const Command& command) {
    if (size_ < inline_.size()) {
      inline_[size_] = &command;
    } else {
      spill_.push_back(&command);
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  const Command& operator[](std::size_t i) const {
    return i < inline_.size() ? *inline_[i] : *spill_[i - inline_.size()];
  }
  const Command& back() const { return (*this)[size_ - 1]; }

  /// The names of the levels below the root down to `depth` (inclusive), as usage and
  /// help texts show the path.
  std::vector<std::string_view> path_to(std::size_t depth) const {
    std::vector<std::string_view> names;
    names.reserve(depth);
    for (std::size_t i = 1; i <= depth && i < size_; ++i) names.push_back((*this)[i].name);
    return names;
  }

 private:
  std::array<const Command*, 4> inline_{};
  std::vector<const Command*> spill_;
  std::size_t size_ = 0;
};

}  // namespace argparse::detail
