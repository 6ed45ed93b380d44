#include "Glslang.h"

#include "support/archive/Archive.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace qz::render::test {

GlslangResult runGlslang(const std::string& options, const std::string& path,
                         const std::string& workDir) {
    const std::string cd = workDir.empty() ? "" : "cd '" + workDir + "' && ";
    const std::string command =
        cd + std::string(QZ_GLSLANG_VALIDATOR) + " " + options + " '" + path + "' 2>&1";
    GlslangResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buffer;
    while (size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe))
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

Reflection parseReflection(const std::string& output) {
    Reflection r;
    const std::regex member(R"(^(\w+)\.(\w+): offset (-?\d+),)");
    const std::regex block(R"(^(\w+): offset -1, type \w+, size (\d+),)");
    std::istringstream lines(output);
    bool inBlocks = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Uniform block reflection:", 0) == 0) inBlocks = true;
        else if (line.rfind("Buffer variable reflection:", 0) == 0) inBlocks = false;
        std::smatch m;
        if (std::regex_search(line, m, member)) r.offsets[m[1].str() + "." + m[2].str()] = std::stoi(m[3]);
        else if (inBlocks && std::regex_search(line, m, block)) r.blockSizes[m[1]] = std::stoi(m[2]);
    }
    return r;
}

GlslangResult compileGlsl(const std::string& options, const std::string& name,
                          const std::string& text) {
    const testkit::TempDir dir;
    const std::filesystem::path path = dir / name;
    std::ofstream(path) << text;
    return runGlslang(options, path.string(), dir.path().string());
}

} // namespace qz::render::test
