// The test build's crash hook and transport settings (see
// update/testing/TestHooks.h); compiled only into qz_update_testing.
#include "update/testing/TestHooks.h"

#include "update/CrashPoint.h"

#include <atomic>

namespace qz::update {
namespace testing {
namespace {

std::atomic<CrashHook> hook{nullptr};

} // namespace

void setCrashHook(CrashHook h) { hook.store(h); }

} // namespace testing

void detail::crashPoint(const char* step) {
    if (const testing::CrashHook h = testing::hook.load()) h(step);
}

} // namespace qz::update
