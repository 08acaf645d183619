// Fuzzes font loading: any bytes registered as a resource load as a font or as the empty
// font, and a few characters are measured and drawn at the game's two sizes. Rendering a
// whole face per input would spend the fuzzer's time on FreeType's rasteriser rather than
// on the many ways a damaged face can be read; which few characters are drawn follows from
// the input, so over a run every code gets its turn.
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpGameCanvas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A letter and a digit as the game's texts have, and two codes picked by the input
    // (never NUL, which no text of the game holds).
    std::string text = "S0";
    if (size > 0) {
        for (const std::size_t at : {size / 2, size - 1}) {
            text.push_back(static_cast<char>(data[at] == 0 ? 1 : data[at]));
        }
    }
    RegisterResource("fuzz\\font.ttf", std::span<const std::uint8_t>(data, size));
    for (const int pixels : {18, 42}) {
        const TFont font = LoadFont("incbin::fuzz\\font.ttf", pixels, pixels == 42);
        if (font.IsEmpty()) return 0;
        SetFont(&font);
        SetBlend(TBlend::Light);
        (void)TextWidth(text);
        DrawText(text, -40, 300);
        DrawText(text, 20, 590);
        SetFont(nullptr);
    }
    // The canvas is not cleared: light blending only saturates, and clearing 800 × 600
    // pixels would cost more than the few glyphs drawn.
    return 0;
}
