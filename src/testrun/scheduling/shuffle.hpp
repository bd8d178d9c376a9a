#pragma once
// `--shuffle` and `--shuffle-seed`: a run order that depends only on the seed and
// the case names, so it is the same on every machine and build, and a filtered run
// keeps the order the whole run had.

#include <cstdint>
#include <string_view>
#include <vector>

#include "testrun/scheduling/selection.hpp"

namespace corvane::testrun {

/// The case's place in the shuffled order: FNV-1a (64 bits) of the name's bytes,
/// XORed with the seed passed through the SplitMix64 finalizer, and the result
/// passed through that finalizer again. Smaller keys run first.
std::uint64_t shuffle_key(std::uint64_t seed, std::string_view name);

/// Sorts `cases` by `shuffle_key`, ties (equal keys) by name bytes.
void shuffle_cases(std::vector<SelectedCase>& cases, std::uint64_t seed);

}  // namespace corvane::testrun
