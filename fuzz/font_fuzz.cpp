// Fuzzes font loading: any bytes registered as a resource load as a font or as the empty
// font, and every character the game can show is measured and drawn at the game's sizes.
#include <span>
#include <string>

#include "fuzz/fuzz_support.h"

namespace {

std::string EveryCharacter() {
    std::string text;
    for (int code = 1; code <= 255; ++code) text.push_back(static_cast<char>(code));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetUpGameCanvas();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string text = EveryCharacter();
    RegisterResource("fuzz\\font.ttf", std::span<const std::uint8_t>(data, size));
    for (const int pixels : {18, 42}) {
        const TFont font = LoadFont("incbin::fuzz\\font.ttf", pixels, pixels == 42);
        if (font.IsEmpty()) return 0;
        SetFont(&font);
        SetBlend(TBlend::Light);
        (void)TextWidth(text);
        DrawText(text, -40, 300);
        DrawText("Score: 0", 20, 590);
        SetFont(nullptr);
    }
    Cls();
    return 0;
}
