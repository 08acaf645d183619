// The same sprite workload drawn by our canvas and by SDL2's own software renderer, so the
// ratio to the standard alternative is on record: 10,000 small additive sparks and 60
// rotated rocks, as in the heaviest moments of play. (This file alone talks to SDL directly
// above the platform layer: it measures SDL itself.)
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <vector>

#include "bench/bench_world.h"
#include "platform/canvas.h"
#include "platform/image.h"
#include "playfield/asteroid.h"
#include "playfield/spark.h"
#include "state/assets.h"

namespace {

constexpr int kSparks = 10000;
constexpr int kRocks = 60;

// Colours run 0 to 255 and alpha 0 to 1, the ranges the canvas setters take; the SDL side scales
// alpha to a byte itself. The rocks' scale is 1, and neither drawing loop reads it.
struct TSprite {
    float x, y, scale, angle;
    int red, green, blue;
    float alpha;
};

// A fixed scatter of sprites, the same for both renderers.
const std::vector<TSprite>& Sparks() {
    // Built on the first call and kept for the life of the process, so every later frame walks the
    // same vector.
    static const std::vector<TSprite> sparks = [] {
        std::vector<TSprite> made;
        for (int i = 0; i < kSparks; ++i) {
            const float t = static_cast<float>(i);
            // The remainders spread sparks over x 100 to 699 and y 80 to 519 without a random
            // generator. Spark 100 gets x 100 + 3700 % 600 = 200, y 80 + 5300 % 440 = 100 and full
            // alpha. Scale runs from 0.067 to 0.2, and alpha falls from 1 to 0.01 over each
            // hundred.
            made.push_back({100 + static_cast<float>((i * 37) % 600), 80 + static_cast<float>((i * 53) % 440),
                            0.067f + 0.133f * static_cast<float>(i % 97) / 96.0f, 0, 40 + i % 200, 200, 255 - i % 150,
                            1.0f - static_cast<float>(i % 100) / 100.0f + 0 * t});
        }
        return made;
    }();
    return sparks;
}

const std::vector<TSprite>& Rocks() {
    static const std::vector<TSprite> rocks = [] {
        std::vector<TSprite> made;
        for (int i = 0; i < kRocks; ++i) {
            // The added half degree keeps each angle off the quarter turns, so no rock can be
            // drawn as a plain upright copy: rock 10 is at 510, 110, turned 290.5 degrees.
            made.push_back({static_cast<float>((i * 131) % 800), static_cast<float>((i * 71) % 600), 1,
                            static_cast<float>((i * 29) % 360) + 0.5f, 255, 255, 255, 1});
        }
        return made;
    }();
    return rocks;
}

// Returns a reference into the shared assets, so BuildWorld must have run first. The 60 rocks
// split evenly, 20 to a size.
const TImage& RockOf(int i) {
    return i % 3 == 0 ? assets.largeImage : i % 3 == 1 ? assets.mediumImage : assets.smallImage;
}

void BM_CanvasSprites(benchmark::State& state) {
    BuildWorld({.asteroids = 3});  // start-up, within it, loads the pictures
    for (auto _ : state) {
        ClearCanvas();
        SetBlend(TBlend::Light);
        for (const TSprite& s : Sparks()) {
            SetTransform(0, s.scale, s.scale);
            SetColor(s.red, s.green, s.blue);
            SetAlpha(s.alpha);
            DrawImage(assets.sparkImage, s.x, s.y);
        }
        SetBlend(TBlend::Masked);
        // The last spark leaves alpha near 0.01 and colour 239, 200, 156 set; the rocks are to be
        // drawn opaque and untinted.
        SetAlpha(1);
        SetColor(255, 255, 255);
        int i = 0;
        for (const TSprite& s : Rocks()) {
            SetTransform(s.angle, 1, 1);
            DrawImage(RockOf(i++), s.x, s.y);
        }
    }
}
BENCHMARK(BM_CanvasSprites)->Unit(benchmark::kMillisecond);

struct TSdlDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};

// The caller owns the result, which is null if SDL cannot create the texture. Only the picture's
// first frame is copied.
SDL_Texture* MakeTexture(SDL_Renderer* renderer, const TImage& image, SDL_BlendMode mode) {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, image.Width(), image.Height());
    if (texture == nullptr) return nullptr;
    // The pitch is in bytes: four for each ARGB pixel, with no padding between rows.
    SDL_UpdateTexture(texture, nullptr, image.FramePixels(0).data(), image.Width() * 4);
    SDL_SetTextureBlendMode(texture, mode);
    return texture;
}

void BM_SdlSoftwareRendererSprites(benchmark::State& state) {
    BuildWorld({.asteroids = 3});
    // Declared before the renderer and textures because locals are destroyed in reverse: textures
    // must go before their renderer, and the renderer before the surface it draws into.
    std::unique_ptr<SDL_Surface, TSdlDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, 800, 600, 32, SDL_PIXELFORMAT_ARGB8888));
    // A failed surface gives a null renderer too, so the one check below covers both.
    std::unique_ptr<SDL_Renderer, TSdlDeleter> renderer(surface ? SDL_CreateSoftwareRenderer(surface.get()) : nullptr);
    if (!renderer) {
        state.SkipWithError("SDL's software renderer is not available");
        return;
    }
    SDL_Renderer* r = renderer.get();
    std::unique_ptr<SDL_Texture, TSdlDeleter> spark(MakeTexture(r, assets.sparkImage, SDL_BLENDMODE_ADD));
    std::unique_ptr<SDL_Texture, TSdlDeleter> rocks[3] = {
        std::unique_ptr<SDL_Texture, TSdlDeleter>(MakeTexture(r, assets.largeImage, SDL_BLENDMODE_BLEND)),
        std::unique_ptr<SDL_Texture, TSdlDeleter>(MakeTexture(r, assets.mediumImage, SDL_BLENDMODE_BLEND)),
        std::unique_ptr<SDL_Texture, TSdlDeleter>(MakeTexture(r, assets.smallImage, SDL_BLENDMODE_BLEND))};
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        for (const TSprite& s : Sparks()) {
            SDL_SetTextureColorMod(spark.get(), static_cast<Uint8>(s.red), static_cast<Uint8>(s.green),
                                   static_cast<Uint8>(s.blue));
            // The cast drops the fraction: alpha 0.5 gives 127.
            SDL_SetTextureAlphaMod(spark.get(), static_cast<Uint8>(s.alpha * 255));
            const SDL_FRect to{s.x, s.y, 64 * s.scale, 64 * s.scale};
            SDL_RenderCopyExF(r, spark.get(), nullptr, &to, 0, nullptr, SDL_FLIP_NONE);
        }
        int i = 0;
        for (const TSprite& s : Rocks()) {
            const TImage& image = RockOf(i);
            // SDL places a rectangle by its top left corner, so half the size is taken off to
            // centre the rock on its position; the null centre below then turns it about that same
            // point.
            const SDL_FRect to{s.x - image.Width() / 2.0f, s.y - image.Height() / 2.0f,
                               static_cast<float>(image.Width()), static_cast<float>(image.Height())};
            // The array holds large, medium and small in RockOf's order, so the same index must
            // pick both the size and the texture.
            SDL_RenderCopyExF(r, rocks[i % 3].get(), nullptr, &to, s.angle, nullptr, SDL_FLIP_NONE);
            ++i;
        }
        // SDL may queue draw calls; flushing makes this frame's drawing happen inside the
        // iteration that is timed.
        SDL_RenderFlush(r);
    }
}
BENCHMARK(BM_SdlSoftwareRendererSprites)->Unit(benchmark::kMillisecond);

}  // namespace
