#pragma once

#include <string_view>

namespace platform {

// Compares two UTF-8 texts as the desktop compares names: case-sensitive, canonically equivalent
// sequences (precomposed or decomposed accents) equal, nothing else folded. Returns <0, 0 or >0.
int compare(std::string_view left, std::string_view right);

} // namespace platform
