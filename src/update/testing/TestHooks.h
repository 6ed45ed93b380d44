#pragma once

// Hooks of the test build of the updater (the library qz_update_testing,
// compiled with QZ_UPDATE_TESTING). The shipped library has none of them:
// its crash points compile to nothing and its transport trusts only the
// system's certificate store.

#ifndef QZ_UPDATE_TESTING
#error "update/testing/TestHooks.h belongs to the test build of the updater (qz_update_testing)"
#endif

#include "update/Transport.h"

#include <filesystem>

namespace qz::update::testing {

/// Called with the name of each durable step of an install, a swap, an
/// AppImage replacement or a desktop-entry rewrite, right after the step
/// (rename, exchange, write, removal, sync). A test installs a hook in a
/// forked child that kills the child at the n-th step.
using CrashHook = void (*)(const char* step);

/// Installs `hook` (nullptr: none) for the whole process.
void setCrashHook(CrashHook hook);

/// What a test changes in the HTTPS transport.
struct HttpsTestSettings {
    std::filesystem::path caFile;   ///< the only certificate authority trusted (PEM)
    long lowSpeedTimeSeconds = 60;  ///< seconds below 1024 bytes per second before failing
    long connectTimeoutSeconds = 30;
};

/// `httpsFetch()` trusting only `settings.caFile` and with its time limits.
Transport httpsFetch(const HttpsTestSettings& settings);

} // namespace qz::update::testing
