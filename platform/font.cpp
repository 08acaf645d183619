// TrueType fonts through FreeType: one library for the program, a face per font on the
// resource's own bytes, and the glyphs of codes 0..255 rendered once and kept.
#include "platform/font.h"

#include "platform/resources.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <bitset>

namespace {

struct TLibraryRelease {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct TFaceRelease {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Each font holds a share of the library, so the library outlives every face, whatever
// order globals are destroyed in at exit.
std::shared_ptr<FT_LibraryRec_> SharedLibrary() {
    static std::weak_ptr<FT_LibraryRec_> shared;
    if (auto library = shared.lock()) return library;
    FT_Library raw = nullptr;
    if (FT_Init_FreeType(&raw) != 0) return nullptr;
    std::shared_ptr<FT_LibraryRec_> library(raw, TLibraryRelease{});
    shared = library;
    return library;
}

// No real glyph is this many times the font's pixel size across or down.
constexpr FT_Pos kLargestGlyphInSizes = 8;

// 26.6 fixed point to whole pixels, rounded.
int RoundedPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

}  // namespace

struct TFont::Impl {
    std::shared_ptr<FT_LibraryRec_> library;  // declared first: released last
    std::unique_ptr<FT_FaceRec_, TFaceRelease> face;
    bool smooth = true;
    int pixelSize = 0;
    int height = 0;
    int ascender = 0;
    mutable std::array<TGlyph, 256> glyphs;
    mutable std::bitset<256> rendered;
    mutable bool measured = false;  // the two values below hold for the whole face
    mutable int leftmostReach = 0;
    mutable bool advancesForward = true;

    void Render(unsigned char code) const;
    const TGlyph& Glyph(unsigned char code) const;
    void Measure() const;
};

const TGlyph& TFont::Impl::Glyph(unsigned char code) const {
    if (!rendered[code]) {
        rendered[code] = true;
        Render(code);
    }
    return glyphs[code];
}

void TFont::Impl::Measure() const {
    if (measured) return;
    measured = true;
    for (int code = 0; code < 256; ++code) {
        const TGlyph& glyph = Glyph(static_cast<unsigned char>(code));
        if (glyph.width > 0 && glyph.height > 0) leftmostReach = std::min(leftmostReach, glyph.left);
        if (glyph.advance < 0) advancesForward = false;
    }
}

void TFont::Impl::Render(unsigned char code) const {
    TGlyph& glyph = glyphs[code];
    // Latin-1 codes are the same numbers in Unicode.
    const FT_UInt index = FT_Get_Char_Index(face.get(), code);
    if (index == 0) return;  // no such character in the font: nothing drawn, no advance
    const FT_Int32 loadFlags = smooth ? FT_LOAD_TARGET_NORMAL : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
    if (FT_Load_Glyph(face.get(), index, loadFlags) != 0) return;
    FT_GlyphSlot slot = face->glyph;
    glyph.advance = RoundedPixels(slot->advance.x);
    // A letter many times the font's size across comes only from a damaged font; it draws
    // nothing rather than costing megabytes of coverage.
    const FT_Pos largest = static_cast<FT_Pos>(pixelSize) * kLargestGlyphInSizes * 64;
    if (slot->metrics.width > largest || slot->metrics.height > largest) return;
    if (FT_Render_Glyph(slot, smooth ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;

    const FT_Bitmap& bitmap = slot->bitmap;
    const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    if (width <= 0 || height <= 0 || bitmap.buffer == nullptr) return;
    const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    glyph.width = width;
    glyph.height = height;
    glyph.left = slot->bitmap_left;
    glyph.top = ascender - slot->bitmap_top;
    glyph.coverage.resize(static_cast<std::size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
        std::uint8_t* target = glyph.coverage.data() + static_cast<std::size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            target[column] = mono ? ((source[column >> 3] >> (7 - (column & 7))) & 1 ? 255 : 0) : source[column];
        }
    }
}

TFont::TFont() = default;
TFont::~TFont() = default;
TFont::TFont(TFont&&) noexcept = default;
TFont& TFont::operator=(TFont&&) noexcept = default;

bool TFont::IsEmpty() const { return impl_ == nullptr; }
int TFont::Height() const { return impl_ ? impl_->height : 0; }
int TFont::Ascender() const { return impl_ ? impl_->ascender : 0; }

const TGlyph& TFont::Glyph(unsigned char code) const {
    static const TGlyph kNoGlyph;
    if (!impl_) return kNoGlyph;
    return impl_->Glyph(code);
}

int TFont::LeftmostReach() const {
    if (!impl_) return 0;
    impl_->Measure();
    return impl_->leftmostReach;
}

bool TFont::AdvancesForward() const {
    if (!impl_) return true;
    impl_->Measure();
    return impl_->advancesForward;
}

TFont LoadFont(std::string_view location, int pixelSize, bool smooth) {
    TFont font;
    const std::span<const std::uint8_t> bytes = FindResource(location);
    if (bytes.empty() || pixelSize <= 0) return font;
    auto impl = std::make_unique<TFont::Impl>();
    impl->library = SharedLibrary();
    if (!impl->library) return font;
    FT_Face face = nullptr;
    // The resource bytes live as long as the program, as FreeType requires of memory faces.
    if (FT_New_Memory_Face(impl->library.get(), bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
        return font;
    }
    impl->face.reset(face);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return font;
    impl->smooth = smooth;
    impl->pixelSize = pixelSize;
    impl->height = RoundedPixels(face->size->metrics.height);
    impl->ascender = RoundedPixels(face->size->metrics.ascender);
    font.impl_ = std::move(impl);
    return font;
}
