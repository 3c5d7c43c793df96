#pragma once

#include <string>
#include <string_view>

namespace narv::catalogue {

// UTF-8 to UTF-16. Each byte that does not start a valid, shortest-form
// sequence of a scalar value becomes U+FFFD, so damaged input never stops
// the conversion.
std::u16string WidenUtf8(std::string_view text);

}  // namespace narv::catalogue
