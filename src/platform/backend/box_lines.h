// The lines of a message box's text, wrapped as a desktop's box wraps them.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace narv::platform {

// Breaks the text at CR LF, LF or CR, then wraps each paragraph to `width`
// (in the units `advance` answers for a character). Latin text breaks at
// the last blank that fits, which the break takes away; Japanese and
// Chinese text breaks between characters, but no line starts with a
// closing bracket, a small kana or 、。 and the like, no line ends with an
// opening bracket, and a list dash stays with its text. A run that has no
// such break within the width breaks where it must.
std::vector<std::string> WrapBoxText(const std::string& text, int width,
                                     const std::function<int(char32_t)>& advance);

}  // namespace narv::platform
