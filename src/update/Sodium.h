#pragma once

namespace qz::update {

/// Starts libsodium once per process (thread-safe) and remembers the
/// outcome; every call throws Error "libsodium initialisation failed" when
/// that start failed. Called before any signature check or digest.
void ensureSodium();

} // namespace qz::update
