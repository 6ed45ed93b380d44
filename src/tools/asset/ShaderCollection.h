#pragma once

#include "vrx/BigfileSet.h"
#include "vrx/Drm.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qz::tools::asset {

// The gathering of the shader byte code that the survey reads: the programs
// of the shader-library sections (type 9) of one section file or of every
// section file in the install's archives, each distinct program once.

/// One distinct shader program, kept by its (kind, hash) pair.
struct CollectedShader {
    uint8_t kind = 0;             ///< the library's kind flag: 0 vertex, 1 pixel
    uint64_t hash = 0;            ///< the library entry's 64-bit hash
    std::vector<uint8_t> code;    ///< a copy of the entry's byte code
    uint32_t libraryId = 0;       ///< id of the shader-library section it was first found in
    uint32_t slot = 0;            ///< its slot in that library
};

/// The shaders of a whole install and what was met on the way.
struct ShaderCollection {
    std::vector<CollectedShader> shaders; ///< in order of discovery, distinct by (kind, hash)
    size_t drms = 0;                      ///< archive records parsed as section files
    size_t sections = 0;                  ///< shader-library sections seen, damaged ones included
    size_t entries = 0;                   ///< present library entries seen, repeats included
    size_t mismatches = 0;                ///< entries whose (kind, hash) came before with other bytes
    /// One line per library that did not parse: "shader lib <id>: <message>".
    std::vector<std::string> libraryErrors;
};

/// Collects distinct shaders in order of discovery: the first shader of a
/// (kind, hash) pair stays, later ones are compared with it.
class ShaderSet {
public:
    /// Adds the entry unless its pair is known; returns false for a known
    /// pair whose bytes differ from the kept ones (length or content).
    bool add(uint8_t kind, uint64_t hash, std::span<const uint8_t> code, uint32_t libraryId, uint32_t slot);

    const std::vector<CollectedShader>& shaders() const { return shaders_; }
    std::vector<CollectedShader> take() { return std::move(shaders_); }

private:
    std::vector<CollectedShader> shaders_;
    std::map<std::pair<uint8_t, uint64_t>, size_t> index_; ///< pair -> position in shaders_
};

/// The shaders of one section file: every present entry of its shader-library
/// sections in section and slot order, each (kind, hash) pair once (the
/// first). A library that does not parse throws its qz::vrx::FormatError.
std::vector<CollectedShader> collectDrmShaders(const vrx::Drm& drm);

/// The shaders of every section file in `archives`, searched in order and
/// each in index order whatever the records' spec masks: records of 24 bytes
/// to 256 MiB are read; those that begin with "CDRM" (and are longer than 15
/// bytes) or whose first word is 19 are parsed as section files, and the ones
/// that do not parse are skipped silently. A library that does not parse
/// becomes a library error. A record that cannot be read throws its
/// qz::vrx::FormatError. Each section file is released before the next.
ShaderCollection collectAllShaders(std::span<const vrx::Archive> archives);

/// The same over the archives of `gameDir` as the archive set opens them
/// (patch.000 when present, then bigfile.000); an archive that cannot be
/// opened throws qz::vrx::FormatError.
ShaderCollection collectAllShaders(const std::filesystem::path& gameDir);

/// The collection's summary line ("<n> DRMs, <n> ShaderLib sections, ...")
/// and one indented line per library error.
void printCollection(const ShaderCollection& collection, std::ostream& out);

} // namespace qz::tools::asset
