// Which raster path draws: the best the build and the processor have, picked once at start,
// or the one a test forces. The paths themselves live in raster_sse2.cpp, raster_avx2.cpp
// and raster_wasm.cpp; the reference is the canvas's own per-pixel drawing.
#include "platform/internal/raster.h"

namespace {

// Holds one path choice for the whole program and sends each draw through it. After start the
// choice changes only in ForceRasterPath, which the by-name and back-to-best functions also go
// through, so the placement shortcut is set along with it. The two draw functions switch on the
// choice and pass on the chosen routine's answer; on the reference path they return false without
// drawing.
TRasterPath BestRasterPath() {
#if defined(__wasm_simd128__)
    return TRasterPath::Wasm128;
#elif defined(__x86_64__) && defined(__SSE2__)
    // Called before any constructor of the program might have set the processor's features up.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return TRasterPath::Avx2;
    return TRasterPath::Sse2;
#else
    return TRasterPath::Reference;
#endif
}

// Set directly, so SetPlacementShortcut is not called for this first choice, only when a path is
// forced later.
TRasterPath currentPath = BestRasterPath();

struct TPathName {
    TRasterPath path;
    const char* name;
};
constexpr TPathName kPathNames[] = {{TRasterPath::Reference, "reference"},
                                    {TRasterPath::Sse2, "sse2"},
                                    {TRasterPath::Avx2, "avx2"},
                                    {TRasterPath::Wasm128, "wasm128"}};

}  // namespace

const char* CanvasRasterPath() {
    for (const TPathName& entry : kPathNames) {
        if (entry.path == currentPath) return entry.name;
    }
    return "";
}

bool UseCanvasRasterPath(std::string_view name) {
    for (const TPathName& entry : kPathNames) {
        // A known name can still give false: "avx2" in a WebAssembly build is found here but
        // refused, and the current path stays.
        if (name == entry.name) return ForceRasterPath(entry.path);
    }
    return false;
}

TRasterPath CurrentRasterPath() { return currentPath; }

bool RasterPathAvailable(TRasterPath path) {
    switch (path) {
        case TRasterPath::Reference: return true;
        case TRasterPath::Sse2:
        case TRasterPath::Avx2:
#if defined(__x86_64__) && defined(__SSE2__)
            // SSE2 holds for the whole build, while AVX2 depends on the processor, so only AVX2
            // asks BestRasterPath.
            return path == TRasterPath::Sse2 || BestRasterPath() == TRasterPath::Avx2;
#else
            return false;
#endif
        case TRasterPath::Wasm128: return BestRasterPath() == TRasterPath::Wasm128;
    }
    return false;
}

bool ForceRasterPath(TRasterPath path) {
    // Checked before anything changes: a refused path leaves the choice and the shortcut as they
    // were, and the draw switches never reach instructions the processor lacks.
    if (!RasterPathAvailable(path)) return false;
    currentPath = path;
    SetPlacementShortcut(path != TRasterPath::Reference);
    return true;
}

void UseBestRasterPath() { ForceRasterPath(BestRasterPath()); }

bool DrawNearestAxisAlignedFast(const TRasterJob& job) {
    switch (currentPath) {
        case TRasterPath::Reference: return false;
#if defined(__x86_64__) && defined(__SSE2__)
        case TRasterPath::Sse2: return DrawNearestAxisAlignedSse2(job);
        case TRasterPath::Avx2: return DrawNearestAxisAlignedAvx2(job);
#endif
#if defined(__wasm_simd128__)
        case TRasterPath::Wasm128: return DrawNearestAxisAlignedWasm128(job);
#endif
        // Takes the enum values whose cases this build leaves out.
        default: return false;
    }
}

bool DrawSmoothFast(const TRasterJob& job) {
    switch (currentPath) {
        case TRasterPath::Reference: return false;
#if defined(__x86_64__) && defined(__SSE2__)
        case TRasterPath::Sse2: return DrawSmoothSse2(job);
        case TRasterPath::Avx2: return DrawSmoothAvx2(job);
#endif
#if defined(__wasm_simd128__)
        case TRasterPath::Wasm128: return DrawSmoothWasm128(job);
#endif
        default: return false;
    }
}
