#pragma once

#include <stdexcept>
#include <string>

namespace qz::save {

/// The failure of a save file, a slot name, the saves directory, an atomic
/// file replacement, the profile or a save-body conversion. Its text is a
/// complete message for the log.
class SaveError : public std::runtime_error {
public:
    explicit SaveError(const std::string& message) : std::runtime_error(message) {}
    explicit SaveError(const char* message) : std::runtime_error(message) {}
};

} // namespace qz::save
