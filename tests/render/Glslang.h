#pragma once

#include <map>
#include <string>

namespace qz::render::test {

/// The result of compiling a GLSL file with Debian's glslangValidator.
struct GlslangResult {
    int status = -1;    ///< the validator's exit status
    std::string output; ///< everything it printed
};

/// Compiles `path` (the stage taken from its extension), passing `options`
/// before it, e.g. "-q -G" for the OpenGL reflection dump. With a
/// `workDir` the validator runs there, so output files it names by itself
/// (such as "frag.spv") land there.
GlslangResult runGlslang(const std::string& options, const std::string& path,
                         const std::string& workDir = "");

/// Offsets and sizes from a reflection dump: "Block.member" -> offset and
/// "Block" -> block size in bytes.
struct Reflection {
    std::map<std::string, int> offsets;
    std::map<std::string, int> blockSizes;
};

Reflection parseReflection(const std::string& output);

/// Compiles `text` as a file named `name` (the extension gives the stage)
/// in a temporary directory that is removed afterwards, together with any
/// output the validator writes there.
GlslangResult compileGlsl(const std::string& options, const std::string& name,
                          const std::string& text);

} // namespace qz::render::test
