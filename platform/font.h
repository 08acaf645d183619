// TrueType fonts from resources, rendered with FreeType at a pixel size, anti-aliased.
// Each glyph is rendered once and its coverage cached.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct TGlyph {
    int width = 0, height = 0;           // coverage bitmap size
    int left = 0, top = 0;               // offset of the bitmap from the pen: x right, y down from the line top
    int advance = 0;                     // pen advance in whole pixels
    std::vector<std::uint8_t> coverage;  // width × height, 0..255
};

class TFont {
public:
    TFont();
    ~TFont();
    TFont(TFont&&) noexcept;
    TFont& operator=(TFont&&) noexcept;

    bool IsEmpty() const;
    int Height() const;    // line height in pixels
    int Ascender() const;  // from the line top down to the baseline, in pixels
    // The glyph of a character code 0..255 (Latin-1); rendered on first use, then cached.
    const TGlyph& Glyph(unsigned char code) const;
    // The furthest any glyph of the face starts left of its pen, in pixels (0 or less),
    // and whether every glyph moves the pen on rather than back: together they tell when
    // the rest of a line can no longer reach a point. Renders the whole face when first
    // asked, so it is meant for the rare line that runs far past the canvas.
    int LeftmostReach() const;
    bool AdvancesForward() const;

private:
    friend TFont LoadFont(std::string_view, int, bool);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Loads a TrueType font from a resource location at `pixelSize`; `smooth` anti-aliases.
// An unknown resource or a damaged font gives an empty font, which draws nothing.
TFont LoadFont(std::string_view location, int pixelSize, bool smooth);
