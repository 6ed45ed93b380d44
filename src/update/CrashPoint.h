#pragma once

namespace qz::update::detail {

/// Marks the end of one durable step (a rename, an exchange, a write, a
/// removal or a sync) of the install, swap and AppImage paths. Only the test
/// build of the library (QZ_UPDATE_TESTING) does anything here: it calls the
/// crash hook its tests install; the shipped build compiles it away.
#ifdef QZ_UPDATE_TESTING
void crashPoint(const char* step);
#else
inline void crashPoint(const char*) {}
#endif

} // namespace qz::update::detail
