#pragma once

#include <string>

namespace qz::tools {

/// The text that std::printf would write for `format` and the arguments,
/// however long it is.
std::string printfText(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace qz::tools
