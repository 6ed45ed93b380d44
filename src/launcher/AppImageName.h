#pragma once

#include <string>
#include <string_view>

namespace qz::launcher {

/// The release version an AppImage file name carries: the text between
/// "Quillmoor-" and "-x86_64.AppImage" when it is a valid version; empty
/// otherwise (another name, nothing between, a malformed version).
std::string appImageVersion(std::string_view fileName);

} // namespace qz::launcher
