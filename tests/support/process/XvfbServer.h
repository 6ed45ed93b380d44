#pragma once

#include <string>

namespace qz::testkit {

/// Makes sure the process has an X server: when DISPLAY is unset or empty,
/// starts Xvfb on a display of its own choosing (reported through
/// -displayfd; one 1280 x 720 x 24 screen, no TCP) and sets DISPLAY to it.
/// The server lives until the process exits (it is terminated by an exit
/// handler registered here, so handlers registered later, such as one that
/// closes a connection to it, run first). Child processes inherit DISPLAY.
/// Either way the process then holds a connection to the server until it
/// exits, so that the server, which resets whenever its last client leaves
/// and refuses clients meanwhile, never resets between the windows that the
/// process and its children open one after the other.
///
/// False, with a one-line reason in `why`, when no server can be had or
/// reached. The first call's result is kept; safe to call from several
/// threads.
bool ensureXDisplay(std::string& why);

} // namespace qz::testkit
