#pragma once

#include <span>
#include <string_view>

namespace narv {

// One catalogue row: the Japanese text of a system message, which is also
// its lookup key and its Japanese answer, and the English text of it.
struct MessageRow {
  std::string_view key;
  std::string_view english;
};

// Every row in insertion order. A key stands twice only where its later
// English row is meant to replace the earlier one.
std::span<const MessageRow> MessageRows();

}  // namespace narv
