#pragma once

// How the wrapper starts the platform layer's subsystems; used by the
// wrapper's own files only. Every start goes through here, so that the
// platform layer never installs its SIGINT and SIGTERM handlers: those
// would only post a quit event into a queue that not every program reads
// (the launcher's window loop, the audio tool's playback), and a flush of
// the queue would drop it. The programs keep a QuitSignals (base) instead,
// and the event pumps below turn its request into their quit event.

#include <cstdint>

namespace qz::app::sdl {

/// Starts the platform layer's subsystems `flags` (its own SDL_INIT_*
/// bits), without its signal handlers. True on success; else lastError()
/// says why.
bool startSubsystems(uint32_t flags);

} // namespace qz::app::sdl
