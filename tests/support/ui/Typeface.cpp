#include "support/ui/Typeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qz::testkit {

struct Typeface::Library {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Library() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {

/// 26.6 fixed point to whole texels, rounded up.
int ceil26(FT_Pos v) { return int((v + 63) >> 6); }

} // namespace

Typeface::Typeface(const std::filesystem::path& path, uint32_t pixelSize, uint32_t cellHeight)
    : library_(std::make_unique<Library>()), cellHeight_(cellHeight) {
    if (FT_Init_FreeType(&library_->library) != 0) throw std::runtime_error("FreeType cannot start");
    if (FT_New_Face(library_->library, path.c_str(), 0, &library_->face) != 0)
        throw std::runtime_error("cannot open the typeface " + path.string());
    if (FT_Set_Pixel_Sizes(library_->face, 0, pixelSize) != 0)
        throw std::runtime_error("the typeface " + path.string() + " has no size of " + std::to_string(pixelSize));
    const FT_Size_Metrics& m = library_->face->size->metrics;
    baseline_ = 1 + ceil26(m.ascender);
    if (baseline_ + ceil26(-m.descender) > int(cellHeight))
        throw std::runtime_error("the typeface " + path.string() + " does not fit cells of " +
                                 std::to_string(cellHeight) + " texels");
}

Typeface::~Typeface() = default;

std::optional<TypefaceGlyph> Typeface::glyph(uint32_t code) const {
    FT_Face face = library_->face;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0)
        return std::nullopt;
    const FT_GlyphSlot slot = face->glyph;
    TypefaceGlyph g;
    g.code = code;
    g.width = uint32_t(std::max<FT_Pos>(1, (slot->advance.x + 32) >> 6));
    g.coverage.assign(size_t(g.width) * cellHeight_, 0);
    const FT_Bitmap& bitmap = slot->bitmap;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = baseline_ - slot->bitmap_top + int(row);
        if (y < 0 || y >= int(cellHeight_)) continue;
        const unsigned char* src = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = slot->bitmap_left + int(col);
            if (x < 0 || x >= int(g.width)) continue;
            g.coverage[size_t(y) * g.width + size_t(x)] = src[col];
        }
    }
    return g;
}

std::filesystem::path sampleTypefacePath() { return QZ_TESTKIT_TYPEFACE; }

} // namespace qz::testkit
