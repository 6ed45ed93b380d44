#pragma once

// A TrueType typeface rasterised through FreeType into glyph cells: the
// test kit turns a system typeface into the game font's own pages when it
// writes the sample install, so nothing the game runs reads a system font.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qz::testkit {

/// One rasterised glyph: its coverage (0 = none, 255 = full) in a cell as
/// wide as the glyph's advance and as high as the typeface's cells, rows
/// top first. Ink that reaches past the cell is cut at its edges.
struct TypefaceGlyph {
    uint32_t code = 0;            ///< Unicode code point
    uint32_t width = 0;           ///< advance, texels (the cell's width)
    std::vector<uint8_t> coverage; ///< width x cellHeight bytes
};

/// A typeface opened at one pixel size, its glyphs placed in cells of
/// `cellHeight` texels with the baseline one texel below the ascender.
class Typeface {
public:
    /// Opens the TrueType file at `path` at `pixelSize` texels per em.
    /// Throws std::runtime_error when the file cannot be opened or sized,
    /// or when its ascender and descender do not fit `cellHeight`.
    Typeface(const std::filesystem::path& path, uint32_t pixelSize, uint32_t cellHeight);
    ~Typeface();
    Typeface(const Typeface&) = delete;
    Typeface& operator=(const Typeface&) = delete;

    /// The glyph of `code`, or nothing when the typeface has none.
    std::optional<TypefaceGlyph> glyph(uint32_t code) const;
    /// Height of every cell, texels.
    uint32_t cellHeight() const { return cellHeight_; }

private:
    struct Library;
    std::unique_ptr<Library> library_;
    uint32_t cellHeight_ = 0;
    int baseline_ = 0; ///< cell row of the baseline
};

/// The sample font's typeface: DejaVu Sans from Debian's fonts-dejavu-core,
/// found when the kit was configured.
std::filesystem::path sampleTypefacePath();

} // namespace qz::testkit
