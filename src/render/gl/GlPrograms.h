#pragma once

#include <cstdint>
#include <string>

namespace qz::render {

/// A compiled shader object of `stage`, or 0 with `error` =
/// "shader compile failed: " + the driver's log (at most 2047 characters).
uint32_t compileShader(uint32_t stage, const char* source, std::string& error);

/// A linked vertex + fragment program, or 0 with `error` set (the compile
/// error of the failing stage, or "program link failed: " + the log). No
/// shader or program object is left behind on failure; the fragment stage
/// is not compiled when the vertex stage fails.
uint32_t linkProgram(const char* vertexSource, const char* fragmentSource, std::string& error);

/// A linked compute program, or 0 with `error` set as linkProgram does.
uint32_t linkComputeProgram(const char* source, std::string& error);

} // namespace qz::render
