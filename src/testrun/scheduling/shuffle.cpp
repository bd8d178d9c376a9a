/*
 * Computes one key per case into a side vector, sorts that, and copies the cases back, so no
 * comparison hashes a name again.
 */
#include "testrun/scheduling/shuffle.hpp"

#include <algorithm>

namespace corvane::testrun {
namespace {

// SplitMix64's output function: every input bit reaches every output bit.
std::uint64_t finalize(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 0xCBF29CE484222325ULL;
  for (const char byte : bytes) {
    // Plain char may be signed: without the cast, byte 0xE9 would sign-extend and flip the hash's
    // upper bits, giving other keys on other platforms.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001B3ULL;
  }
  return hash;
}

}  // namespace

std::uint64_t shuffle_key(std::uint64_t seed, std::string_view name) {
  return finalize(finalize(seed) ^ fnv1a(name));
}

void shuffle_cases(std::vector<SelectedCase>& cases, std::uint64_t seed) {
  struct Keyed {
    std::uint64_t key;
    SelectedCase selected;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(cases.size());
  for (const SelectedCase& selected : cases) {
    keyed.push_back({shuffle_key(seed, selected.descriptor->name), selected});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // std::sort is not stable, so equal keys need the name to keep the result independent of the
    // input order.
    if (a.key != b.key) return a.key < b.key;
    return a.selected.descriptor->name < b.selected.descriptor->name;
  });
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = keyed[i].selected;
}

}  // namespace corvane::testrun
