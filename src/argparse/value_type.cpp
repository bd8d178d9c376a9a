/*
 * Gives the name of a value type as messages print it, or "?" for a value outside the enumerators.
 */
#include "argparse/definition.hpp"

namespace corvane::argparse {

std::string_view to_string(ValueType type) {
  switch (type) {
    case ValueType::Text:
      return "Text";
    case ValueType::Bool:
      return "Bool";
    case ValueType::U64:
      return "U64";
    case ValueType::U32:
      return "U32";
  }
  return "?";
}

}  // namespace corvane::argparse
