// The game's asset generator: draws the pictures and synthesises the sounds of res/.
//
//   gen_assets <folder>      (cmake --build build --target regenerate-assets)
//
// Everything is procedural and deterministic: one seeded PRNG per asset, no clock, no
// system randomness, so the same build writes the same bytes every time (a test checks
// that the committed res/ files are exactly what this program makes).
//
// Pictures are RGB on pure black (the game masks 0,0,0 as transparent and treats every
// other pixel as solid), except spark.png which is RGBA with alpha 255 everywhere.
// Sounds are PCM WAV with a plain 44-byte header: 8-bit unsigned or 16-bit signed.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kShieldBurstPeak = 0.22;  // of full scale, for one copy: set for the held shield

// ---------------------------------------------------------------------------------------
// Deterministic random numbers (SplitMix64).

class TRng {
public:
    explicit TRng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
    double Signed() { return 2.0 * Uniform() - 1.0; }

private:
    std::uint64_t state_;
};

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double Smoothstep(double e0, double e1, double x) {
    const double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

// Smooth value noise on an integer lattice, in [-1, 1].
double LatticeValue(int x, int y, std::uint64_t seed) {
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) * 0x9E3779B97F4A7C15ull) ^
                      (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double ValueNoise(double x, double y, std::uint64_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = x - fx, ty = y - fy;
    tx = tx * tx * (3.0 - 2.0 * tx);
    ty = ty * ty * (3.0 - 2.0 * ty);
    const double a = LatticeValue(ix, iy, seed), b = LatticeValue(ix + 1, iy, seed);
    const double c = LatticeValue(ix, iy + 1, seed), d = LatticeValue(ix + 1, iy + 1, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double FractalNoise(double x, double y, std::uint64_t seed, int octaves) {
    double sum = 0, amp = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * ValueNoise(x, y, seed + static_cast<std::uint64_t>(i) * 7919);
        norm += amp;
        amp *= 0.5;
        x *= 2.03;
        y *= 2.03;
    }
    return sum / norm;
}

// ---------------------------------------------------------------------------------------
// Pictures.

struct TRgb {
    double r = 0, g = 0, b = 0;
};
TRgb operator*(TRgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
TRgb operator+(TRgb a, TRgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
TRgb Mix(TRgb a, TRgb b, double t) { return a * (1.0 - t) + b * t; }
TRgb Rgb255(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

// Colour over black plus the coverage of the drawn shapes (to tell shape from background).
struct TCanvas {
    TCanvas(int width, int height)
        : w(width), h(height), rgb(static_cast<size_t>(width) * height), cov(rgb.size(), 0.0) {}
    void Blend(int x, int y, TRgb c, double a) {
        if (x < 0 || y < 0 || x >= w || y >= h || a <= 0) return;
        const size_t i = static_cast<size_t>(y) * w + x;
        a = std::min(a, 1.0);
        rgb[i] = rgb[i] * (1.0 - a) + c * a;
        cov[i] = cov[i] + a * (1.0 - cov[i]);
    }
    // Adds light (for glows over what is there).
    void Add(int x, int y, TRgb c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        const size_t i = static_cast<size_t>(y) * w + x;
        rgb[i] = rgb[i] + c;
    }
    int w, h;
    std::vector<TRgb> rgb;
    std::vector<double> cov;
};

using TInside = std::function<bool(double, double)>;
using TShade = std::function<TRgb(double, double)>;

// Fills a shape with 4x4 supersampling: pixel (i, j) covers [i, i+1) x [j, j+1).
// The colour is the average of the shaded samples that fall inside.
void Paint(TCanvas& cv, const TInside& inside, const TShade& shade, double opacity = 1.0) {
    constexpr int ss = 4;
    for (int y = 0; y < cv.h; ++y) {
        for (int x = 0; x < cv.w; ++x) {
            int count = 0;
            TRgb sum;
            for (int sy = 0; sy < ss; ++sy) {
                for (int sx = 0; sx < ss; ++sx) {
                    const double px = x + (sx + 0.5) / ss, py = y + (sy + 0.5) / ss;
                    if (!inside(px, py)) continue;
                    sum = sum + shade(px, py);
                    ++count;
                }
            }
            if (count) cv.Blend(x, y, sum * (1.0 / count), opacity * count / double(ss * ss));
        }
    }
}

// Even-odd point in polygon.
struct TPoint {
    double x, y;
};
bool InPolygon(const std::vector<TPoint>& poly, double x, double y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const TPoint a = poly[i], b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double SegmentDistance(double px, double py, TPoint a, TPoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? Clamp01(((px - a.x) * dx + (py - a.y) * dy) / len2) : 0.0;
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

// An anti-aliased line of the given width, drawn where `mask` allows.
void DrawLine(TCanvas& cv, TPoint a, TPoint b, double width, TRgb colour, double opacity, const TInside& mask) {
    const int x0 = static_cast<int>(std::floor(std::min(a.x, b.x) - width - 1));
    const int x1 = static_cast<int>(std::ceil(std::max(a.x, b.x) + width + 1));
    const int y0 = static_cast<int>(std::floor(std::min(a.y, b.y) - width - 1));
    const int y1 = static_cast<int>(std::ceil(std::max(a.y, b.y) + width + 1));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (!mask(x + 0.5, y + 0.5)) continue;
            const double d = SegmentDistance(x + 0.5, y + 0.5, a, b);
            const double c = Clamp01(width * 0.5 + 0.5 - d);
            if (c > 0) cv.Blend(x, y, colour, c * opacity);
        }
    }
}

// RGB bytes: the background (no coverage) is exactly black, shape pixels never are.
std::vector<std::uint8_t> ToRgbBytes(const TCanvas& cv) {
    std::vector<std::uint8_t> out(static_cast<size_t>(cv.w) * cv.h * 3, 0);
    for (size_t i = 0; i < cv.rgb.size(); ++i) {
        if (cv.cov[i] < 0.12) continue;
        const TRgb c = cv.rgb[i];
        std::uint8_t v[3] = {static_cast<std::uint8_t>(std::lround(Clamp01(c.r) * 255)),
                             static_cast<std::uint8_t>(std::lround(Clamp01(c.g) * 255)),
                             static_cast<std::uint8_t>(std::lround(Clamp01(c.b) * 255))};
        if (v[0] == 0 && v[1] == 0 && v[2] == 0) v[0] = v[1] = v[2] = 1;
        out[i * 3] = v[0];
        out[i * 3 + 1] = v[1];
        out[i * 3 + 2] = v[2];
    }
    return out;
}

// A C-style writer: no C++ objects with destructors live across setjmp/longjmp.
bool WritePng(const char* path, int width, int height, int channels, const std::uint8_t* pixels) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * width * channels);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// --- Rocks ------------------------------------------------------------------------------

struct TCrater {
    double x, y, radius, depth, rim;
};

// A grey, cratered rock filling its picture, lit from the upper left.
TCanvas DrawRock(int width, int height, std::uint64_t seed, int craterCount, double craterMin, double craterMax) {
    TRng rng(seed);
    TCanvas cv(width, height);
    const double cx = width / 2.0, cy = height / 2.0;
    const double rx = width / 2.0 - 1.2, ry = height / 2.0 - 1.2;

    // Outline: radius as a function of angle, a few lumps and some finer chipping.
    struct THarmonic {
        int k;
        double amp, phase;
    };
    std::vector<THarmonic> harmonics;
    for (int k = 2; k <= 9; ++k) {
        const double amp = (k <= 4 ? rng.Range(0.04, 0.09) : rng.Range(0.008, 0.025));
        harmonics.push_back({k, amp, rng.Range(0, 2 * kPi)});
    }
    auto rawRadius = [&](double theta) {
        double r = 1.0;
        for (const THarmonic& h : harmonics) r += h.amp * std::sin(h.k * theta + h.phase);
        return r;
    };
    double maxRaw = 0;
    for (int i = 0; i < 720; ++i) maxRaw = std::max(maxRaw, rawRadius(i * kPi / 360));
    auto radius = [&](double theta) { return rawRadius(theta) / maxRaw; };

    // Craters, in pixels, kept inside the rock and apart from each other.
    std::vector<TCrater> craters;
    const double scale = std::min(rx, ry);
    for (int tries = 0; tries < 400 && static_cast<int>(craters.size()) < craterCount; ++tries) {
        const double r = rng.Range(craterMin, craterMax);
        const double a = rng.Range(0, 2 * kPi), d = std::sqrt(rng.Uniform()) * 0.72;
        const double x = cx + std::cos(a) * d * rx, y = cy + std::sin(a) * d * ry;
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        if (std::hypot(dx, dy) + r / scale > radius(std::atan2(dy, dx)) * 0.92) continue;
        bool apart = true;
        for (const TCrater& c : craters)
            if (std::hypot(c.x - x, c.y - y) < (c.radius + r) * 0.95) apart = false;
        if (!apart) continue;
        craters.push_back({x, y, r, r * rng.Range(0.4, 0.55), r * rng.Range(0.14, 0.2)});
    }

    const std::uint64_t noiseSeed = rng.Next();
    const double grain = 5.0 + scale * 0.08;
    auto relief = [&](double x, double y) {  // surface relief, in pixels
        double h = 0.9 * FractalNoise(x / grain, y / grain, noiseSeed, 3);
        for (const TCrater& c : craters) {
            const double d = std::hypot(x - c.x, y - c.y) / c.radius;
            if (d < 1.0) h += c.depth * (d * d - 1.0);
            h += c.rim * std::exp(-((d - 1.0) / 0.28) * ((d - 1.0) / 0.28));
        }
        return h;
    };

    const double lx = -0.55, ly = -0.62, lz = 0.56;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    const double Lx = lx / ln, Ly = ly / ln, Lz = lz / ln;
    const double Lxy = std::hypot(Lx, Ly);
    const TRgb tint{1.0, 0.97, 0.92};

    auto inside = [&](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        return std::hypot(dx, dy) < radius(std::atan2(dy, dx));
    };
    auto shade = [&](double x, double y) {
        const double dx = (x - cx) / rx, dy = (y - cy) / ry;
        const double r = radius(std::atan2(dy, dx));
        double nx = dx / r, ny = dy / r;
        const double rho2 = std::min(nx * nx + ny * ny, 0.985);
        double nz = std::sqrt(1.0 - rho2) * 1.25;
        // Bump the sphere normal by the relief.
        const double e = 0.5;
        const double hx = (relief(x + e, y) - relief(x - e, y)) / (2 * e);
        const double hy = (relief(x, y + e) - relief(x, y - e)) / (2 * e);
        nx -= hx * 0.8;
        ny -= hy * 0.8;
        const double nn = std::sqrt(nx * nx + ny * ny + nz * nz);
        double diffuse = std::max(0.0, (nx * Lx + ny * Ly + nz * Lz) / nn);
        // Cast shadows of the relief: march towards the light.
        const double h0 = relief(x, y);
        const double rise = Lz / Lxy;
        double lit = 1.0;
        for (double t = 0.75; t < 14.0; t += 0.75) {
            const double over = relief(x + Lx / Lxy * t, y + Ly / Lxy * t) - (h0 + t * rise);
            if (over > 0) lit = std::min(lit, 1.0 - Smoothstep(0.0, 0.6, over) * 0.65);
        }
        const double albedo = 0.68 + 0.1 * FractalNoise(x / 3.0, y / 3.0, noiseSeed + 99, 2);
        const double light = 0.13 + 0.95 * diffuse * lit;
        return tint * (albedo * light);
    };
    Paint(cv, inside, shade);
    return cv;
}

// --- Ship -------------------------------------------------------------------------------

// The ship's outline and the white fuselage along it, nose to the right in a 32 x 32
// square; the game's picture and the desktop icon are both drawn from them.
const std::vector<TPoint> kShipBody = {{30.6, 16.0}, {18.0, 11.2}, {5.5, 3.0},  {9.5, 12.0}, {5.0, 13.3},
                                       {5.0, 18.7},  {9.5, 20.0},  {5.5, 29.0}, {18.0, 20.8}};
const std::vector<TPoint> kShipFuselage = {{29.0, 16.0}, {18.5, 13.2}, {7.0, 14.0}, {7.0, 18.0}, {18.5, 18.8}};

TCanvas DrawShip() {
    TCanvas cv(32, 32);
    const std::vector<TPoint>& body = kShipBody;
    const TRgb blueLit = Rgb255(110, 170, 255), blueDark = Rgb255(25, 55, 170);
    auto bodyShade = [&](double x, double y) {
        // Upper-left lit: brighter towards the top and the back of the upper wing.
        const double t = Clamp01((y - 3.0) / 26.0) * 0.8 + Clamp01((30.0 - x) / 26.0) * 0.2;
        TRgb c = Mix(blueLit, blueDark, t);
        // Panel line along each wing.
        const double wingLine =
            std::min(SegmentDistance(x, y, {8.5, 6.0}, {20.0, 13.2}), SegmentDistance(x, y, {8.5, 26.0}, {20.0, 18.8}));
        if (wingLine < 0.45) c = c * 0.72;
        return c;
    };
    Paint(
        cv, [&](double x, double y) { return InPolygon(body, x, y); }, bodyShade);

    // White leading edges of the wings.
    const TInside inBody = [&](double x, double y) { return InPolygon(body, x, y); };
    DrawLine(cv, {6.4, 4.2}, {18.0, 11.9}, 1.1, Rgb255(235, 245, 255), 0.9, inBody);
    DrawLine(cv, {6.4, 27.8}, {18.0, 20.1}, 1.1, Rgb255(170, 190, 230), 0.8, inBody);

    // White fuselage down the middle.
    const std::vector<TPoint>& fuselage = kShipFuselage;
    Paint(
        cv, [&](double x, double y) { return InPolygon(fuselage, x, y); },
        [&](double, double y) { return Mix(Rgb255(255, 255, 255), Rgb255(175, 190, 220), Clamp01((y - 13.2) / 5.6)); });

    // Cockpit canopy with a highlight.
    Paint(
        cv,
        [](double x, double y) {
            const double dx = (x - 19.5) / 3.4, dy = (y - 16.0) / 1.45;
            return dx * dx + dy * dy < 1.0;
        },
        [](double x, double y) {
            const double hl = std::exp(-((x - 19.0) * (x - 19.0) + (y - 15.4) * (y - 15.4)) / 0.9);
            return Mix(Rgb255(20, 60, 150), Rgb255(150, 230, 255), Clamp01(hl));
        });

    // Engine nozzles at the back.
    for (double ey : {14.5, 17.5}) {
        Paint(
            cv, [&](double x, double y) { return x >= 3.0 && x < 5.4 && std::fabs(y - ey) < 1.05; },
            [&](double x, double) { return Mix(Rgb255(90, 110, 150), Rgb255(150, 170, 210), Clamp01(x - 3.0)); });
    }
    return cv;
}

// --- Saucer -----------------------------------------------------------------------------

// Four frames side by side of a crescent saucer bulging to the right, lights chasing round.
TCanvas DrawUfo() {
    TCanvas cv(128, 32);
    const double ax = 16.6, ay = 16.0, ar = 14.0;  // outer disc
    const double bx = 5.5, by = 16.0, br = 12.6;   // bite taken out of it
    const int lights = 8;
    for (int frame = 0; frame < 4; ++frame) {
        const double ox = frame * 32.0;
        auto inside = [&](double x, double y) {
            x -= ox;
            return std::hypot(x - ax, y - ay) < ar && std::hypot(x - bx, y - by) > br;
        };
        auto shade = [&](double x, double y) {
            x -= ox;
            const double dOuter = ar - std::hypot(x - ax, y - ay);             // distance to the outer rim
            const double dInner = std::hypot(x - bx, y - by) - br;             // to the inner edge
            const double across = Clamp01(dInner / (dInner + dOuter + 1e-9));  // 0 inner, 1 outer
            // Rounded like a tube: brightest a little inside the outer rim, lit from above.
            const double bulge = std::sin(across * kPi);
            const double top = Clamp01((28.0 - y) / 24.0);
            TRgb c = Mix(Rgb255(20, 40, 150), Rgb255(90, 150, 255), bulge * (0.55 + 0.45 * top));
            if (bulge > 0.9 && top > 0.55) c = Mix(c, Rgb255(200, 225, 255), (bulge - 0.9) * 6.0 * (top - 0.55));
            if (dOuter < 1.5) c = Mix(c, Rgb255(230, 40, 210), Clamp01(1.6 - dOuter) * 0.9);
            if (dInner < 1.0) c = Mix(c, Rgb255(140, 30, 170), Clamp01(1.0 - dInner) * 0.8);
            return c;
        };
        Paint(cv, inside, shade);

        // Lights along the middle of the crescent; every fourth one is lit, moving each frame.
        for (int i = 0; i < lights; ++i) {
            const double a = (-62.0 + 124.0 * i / (lights - 1)) * kPi / 180.0;
            // A point halfway across the crescent at this angle from the outer centre.
            double rOuter = ar, lo = 0, hi = ar;
            for (int it = 0; it < 40; ++it) {  // innermost radius still outside the bite
                const double mid = (lo + hi) / 2;
                if (std::hypot(ax + std::cos(a) * mid - bx, ay + std::sin(a) * mid - by) > br)
                    hi = mid;
                else
                    lo = mid;
            }
            const double rMid = (hi + rOuter) / 2;
            const double lxp = ox + ax + std::cos(a) * rMid, lyp = ay + std::sin(a) * rMid;
            const bool on = (i % 4) == frame;
            const TRgb core = on ? Rgb255(255, 200, 255) : Rgb255(150, 30, 150);
            const double radius = on ? 1.5 : 1.0;
            Paint(
                cv, [&](double x, double y) { return std::hypot(x - lxp, y - lyp) < radius; },
                [&](double, double) { return core; });
            if (on) {
                for (int y = static_cast<int>(lyp) - 4; y <= static_cast<int>(lyp) + 4; ++y)
                    for (int x = static_cast<int>(lxp) - 4; x <= static_cast<int>(lxp) + 4; ++x) {
                        if (!inside(x + 0.5, y + 0.5)) continue;
                        const double d = std::hypot(x + 0.5 - lxp, y + 0.5 - lyp);
                        cv.Add(x, y, Rgb255(255, 60, 230) * (0.45 * std::exp(-d * d / 4.0)));
                    }
            }
        }
    }
    return cv;
}

// --- Turret, shield, missiles, spark ----------------------------------------------------

TCanvas DrawTurret() {
    TCanvas cv(16, 16);
    // Barrel first, the square over its root.
    Paint(
        cv, [](double x, double y) { return x >= 11.0 && x < 15.0 && y >= 6.6 && y < 9.4; },
        [](double, double y) { return Mix(Rgb255(255, 170, 255), Rgb255(150, 30, 150), Clamp01((y - 6.6) / 2.8)); });
    Paint(
        cv, [](double x, double y) { return x >= 3.0 && x < 13.0 && y >= 3.0 && y < 13.0; },
        [](double x, double y) {
            // Bevelled: light top and left edges, dark bottom and right.
            const double l = x - 3.0, t = y - 3.0, r = 13.0 - x, b = 13.0 - y;
            TRgb c = Rgb255(210, 40, 200);
            if (std::min(l, t) < 1.0 && std::min(l, t) <= std::min(r, b))
                c = Rgb255(255, 140, 250);
            else if (std::min(r, b) < 1.0)
                c = Rgb255(120, 15, 115);
            // Round hatch in the middle.
            const double d = std::hypot(x - 8.0, y - 8.0);
            if (d < 2.6) c = Mix(Rgb255(90, 10, 90), Rgb255(255, 120, 250), Clamp01((8.6 - x - (y - 8.0)) / 5.0) * 0.6);
            return c;
        });
    return cv;
}

TCanvas DrawShield() {
    TRng rng(0x5817E1Dull);
    TCanvas cv(32, 32);
    const double cx = 16.0, cy = 16.0, radius = 14.6;
    auto disc = [&](double x, double y) { return std::hypot(x - cx, y - cy) < radius; };
    Paint(cv, disc, [&](double x, double y) {
        const double r = std::hypot(x - cx, y - cy) / radius;
        const double glint = std::exp(-((x - 11.0) * (x - 11.0) + (y - 10.0) * (y - 10.0)) / 10.0);
        TRgb c = Rgb255(70, 110, 190) * (0.55 + 0.45 * r * r * r) + Rgb255(120, 140, 170) * (0.35 * r * r);
        return c + Rgb255(200, 220, 255) * (0.35 * glint);
    });
    // Crackle: forked random walks from near the centre outwards.
    const TInside inner = [&](double x, double y) { return std::hypot(x - cx, y - cy) < radius - 0.6; };
    const TRgb green = Rgb255(120, 255, 130);
    std::function<void(TPoint, double, int, double)> crackle = [&](TPoint p, double angle, int steps, double width) {
        for (int s = 0; s < steps; ++s) {
            angle += rng.Range(-0.7, 0.7);
            const double len = rng.Range(2.0, 3.4);
            const TPoint q{p.x + std::cos(angle) * len, p.y + std::sin(angle) * len};
            DrawLine(cv, p, q, width, green, 0.95, inner);
            if (rng.Uniform() < 0.22 && width > 0.7)
                crackle(q, angle + rng.Range(-1.4, 1.4), steps - s - 1, width * 0.75);
            p = q;
            if (std::hypot(p.x - cx, p.y - cy) > radius - 1.0) break;
        }
    };
    for (int i = 0; i < 5; ++i) {
        const double a = i * 2 * kPi / 5 + rng.Range(-0.4, 0.4);
        crackle({cx + std::cos(a) * 2.5, cy + std::sin(a) * 2.5}, a, 6, 1.0);
    }
    return cv;
}

TCanvas DrawMissile(TRgb core, TRgb edge) {
    TCanvas cv(20, 10);
    auto inside = [](double x, double y) {
        const double dy = std::fabs(y - 5.0);
        if (x < 2.0 || x >= 18.6) return false;
        if (x > 15.0) return dy < 1.7 * (18.6 - x) / 3.6;  // pointed tip
        return dy < 1.15 + 0.55 * Clamp01((x - 2.0) / 6.0);
    };
    Paint(cv, inside, [&](double x, double y) {
        const double dy = std::fabs(y - 5.0);
        const double tail = 0.55 + 0.45 * Clamp01((x - 2.0) / 9.0);
        return Mix(core, edge, Clamp01((dy - 0.4) / 1.1)) * tail;
    });
    return cv;
}

std::vector<std::uint8_t> DrawSparkRgba() {
    constexpr int size = 64;
    std::vector<std::uint8_t> out(size * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Averaged over 4x4 samples for a smooth ramp.
            double sum = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    const double r = std::hypot(x + (sx + 0.5) / 4 - 32.0, y + (sy + 0.5) / 4 - 32.0);
                    const double fall = 1.0 - Smoothstep(0.0, 31.0, r);
                    sum += 0.55 * std::exp(-(r / 7.0) * (r / 7.0)) + 0.45 * fall * fall;
                }
            const auto v = static_cast<std::uint8_t>(std::lround(Clamp01(sum / 16) * 255));
            std::uint8_t* p = &out[(static_cast<size_t>(y) * size + x) * 4];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return out;
}

// --- Desktop icon -----------------------------------------------------------------------

// The application menu's icon: the ship climbing to the upper right over a dark disc of
// space. It is designed on a 32 x 32 square and drawn afresh at each size (not scaled
// down), so the small sizes stay sharp; the details that would only blur at 16 pixels
// (stars, canopy, exhaust) come in from larger sizes.
namespace icon {

constexpr double kDesign = 32.0;             // the design square
constexpr double kDiscRadius = 15.2;         // leaves a little room for the rim's smoothing
constexpr double kShipScale = 0.86;          // ship units per design unit
constexpr double kShipAngleDegrees = -45.0;  // nose up and to the right
constexpr TPoint kShipPivot = {17.0, 16.0};  // the ship's middle, put at the icon's centre

const TRgb kSpaceInner = Rgb255(30, 40, 92), kSpaceOuter = Rgb255(7, 9, 30), kRim = Rgb255(96, 128, 224);
const TRgb kHullLit = Rgb255(150, 200, 255), kHullDark = Rgb255(45, 85, 205);
const TRgb kFlameHot = Rgb255(255, 240, 170), kFlameCool = Rgb255(255, 120, 30);

struct TStar {
    double x, y, radius;
};
const std::vector<TStar> kStars = {{8.0, 9.0, 0.55},  {23.5, 24.0, 0.45}, {6.5, 19.0, 0.35},
                                   {19.0, 6.0, 0.35}, {26.0, 12.5, 0.4},  {12.0, 26.5, 0.35}};

// The exhaust behind the nozzles, in ship units.
const std::vector<TPoint> kFlame = {{5.2, 13.6}, {0.5, 16.0}, {5.2, 18.4}};

// From the ship's own units to the icon's design units, and back.
TPoint ShipToDesign(TPoint p) {
    const double a = kShipAngleDegrees * kPi / 180.0;
    const double dx = (p.x - kShipPivot.x) * kShipScale, dy = (p.y - kShipPivot.y) * kShipScale;
    return {kDesign / 2 + dx * std::cos(a) - dy * std::sin(a), kDesign / 2 + dx * std::sin(a) + dy * std::cos(a)};
}
TPoint DesignToShip(double x, double y) {
    const double a = -kShipAngleDegrees * kPi / 180.0;
    const double dx = (x - kDesign / 2) / kShipScale, dy = (y - kDesign / 2) / kShipScale;
    return {kShipPivot.x + dx * std::cos(a) - dy * std::sin(a), kShipPivot.y + dx * std::sin(a) + dy * std::cos(a)};
}

TRgb HullShade(TPoint ship) {
    const double t = Clamp01((ship.y - 3.0) / 26.0) * 0.8 + Clamp01((30.0 - ship.x) / 26.0) * 0.2;
    return Mix(kHullLit, kHullDark, t);
}

TCanvas Draw(int size) {
    TCanvas cv(size, size);
    const double unit = size / kDesign;  // pixels per design unit
    auto design = [&](double x, double y) { return TPoint{x / unit, y / unit}; };
    auto inDisc = [&](double x, double y) {
        const TPoint d = design(x, y);
        return std::hypot(d.x - kDesign / 2, d.y - kDesign / 2) < kDiscRadius;
    };

    // Space, lit a little towards the upper left, inside a light rim that keeps the disc
    // visible on a dark panel; the rim is at least a pixel wide at every size.
    const double rimWidth = std::max(1.0 / unit, 0.9);
    Paint(cv, inDisc, [&](double x, double y) {
        const TPoint d = design(x, y);
        const double fromLight = std::hypot(d.x - 12.0, d.y - 11.0) / (kDiscRadius * 1.6);
        const TRgb space = Mix(kSpaceInner, kSpaceOuter, Clamp01(fromLight));
        const double toEdge = kDiscRadius - std::hypot(d.x - kDesign / 2, d.y - kDesign / 2);
        return toEdge < rimWidth ? kRim : space;
    });
    if (size >= 48) {
        for (const TStar& star : kStars) {
            Paint(
                cv,
                [&](double x, double y) {
                    const TPoint d = design(x, y);
                    return std::hypot(d.x - star.x, d.y - star.y) < star.radius;
                },
                [](double, double) { return Rgb255(230, 235, 255); });
        }
    }

    auto inShip = [&](const std::vector<TPoint>& shape) {
        return [&, shape](double x, double y) {
            const TPoint d = design(x, y);
            const TPoint s = DesignToShip(d.x, d.y);
            return InPolygon(shape, s.x, s.y);
        };
    };
    if (size >= 32) {
        Paint(cv, inShip(kFlame), [&](double x, double y) {
            const TPoint d = design(x, y);
            const TPoint s = DesignToShip(d.x, d.y);
            return Mix(kFlameCool, kFlameHot, Clamp01((s.x - 0.5) / 4.7) * (1.0 - std::fabs(s.y - 16.0) / 2.4));
        });
    }
    Paint(cv, inShip(kShipBody), [&](double x, double y) {
        const TPoint d = design(x, y);
        return HullShade(DesignToShip(d.x, d.y));
    });
    // The wings' leading edges, from the ship's own picture, where they stay a pixel wide.
    if (size >= 32) {
        const TInside inBody = inShip(kShipBody);
        auto toPixels = [&](TPoint ship) {
            const TPoint d = ShipToDesign(ship);
            return TPoint{d.x * unit, d.y * unit};
        };
        const double width = std::max(1.0, 1.1 * kShipScale * unit);
        DrawLine(cv, toPixels({6.4, 4.2}), toPixels({18.0, 11.9}), width, Rgb255(235, 245, 255), 0.9, inBody);
        DrawLine(cv, toPixels({6.4, 27.8}), toPixels({18.0, 20.1}), width, Rgb255(170, 190, 230), 0.8, inBody);
    }
    Paint(cv, inShip(kShipFuselage), [&](double x, double y) {
        const TPoint d = design(x, y);
        const TPoint s = DesignToShip(d.x, d.y);
        return Mix(Rgb255(255, 255, 255), Rgb255(175, 190, 220), Clamp01((s.y - 13.2) / 5.6));
    });
    if (size >= 48) {
        Paint(
            cv,
            [&](double x, double y) {
                const TPoint d = design(x, y);
                const TPoint s = DesignToShip(d.x, d.y);
                const double dx = (s.x - 19.5) / 3.4, dy = (s.y - 16.0) / 1.45;
                return dx * dx + dy * dy < 1.0;
            },
            [&](double x, double y) {
                const TPoint d = design(x, y);
                const TPoint s = DesignToShip(d.x, d.y);
                const double hl = std::exp(-((s.x - 19.0) * (s.x - 19.0) + (s.y - 15.4) * (s.y - 15.4)) / 0.9);
                return Mix(Rgb255(20, 60, 150), Rgb255(150, 230, 255), Clamp01(hl));
            });
    }
    return cv;
}

// RGBA bytes with the coverage as alpha, so the icon sits on any panel colour.
std::vector<std::uint8_t> ToRgbaBytes(const TCanvas& cv) {
    std::vector<std::uint8_t> out(static_cast<size_t>(cv.w) * cv.h * 4, 0);
    for (size_t i = 0; i < cv.rgb.size(); ++i) {
        const double alpha = Clamp01(cv.cov[i]);
        if (alpha <= 0) continue;
        // The canvas blends over black, so its colour is already multiplied by the coverage.
        const TRgb c = cv.rgb[i] * (1.0 / alpha);
        out[i * 4] = static_cast<std::uint8_t>(std::lround(Clamp01(c.r) * 255));
        out[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(Clamp01(c.g) * 255));
        out[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(Clamp01(c.b) * 255));
        out[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
    }
    return out;
}

std::string Hex(TRgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<unsigned>(std::lround(Clamp01(c.r) * 255)),
                  static_cast<unsigned>(std::lround(Clamp01(c.g) * 255)),
                  static_cast<unsigned>(std::lround(Clamp01(c.b) * 255)));
    return text;
}

std::string Points(const std::vector<TPoint>& shape) {
    std::string text;
    char pair[40];
    for (const TPoint& p : shape) {
        std::snprintf(pair, sizeof pair, "%s%g,%g", text.empty() ? "" : " ", p.x, p.y);
        text += pair;
    }
    return text;
}

// The same design as a scalable picture, for desktops that draw icons at any size.
std::string Svg() {
    char transform[120];
    std::snprintf(transform, sizeof transform, "translate(16 16) rotate(%g) scale(%g) translate(%g %g)",
                  kShipAngleDegrees, kShipScale, -kShipPivot.x, -kShipPivot.y);
    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 32 32\">\n";
    svg += "  <defs>\n";
    svg += "    <radialGradient id=\"space\" gradientUnits=\"userSpaceOnUse\" cx=\"12\" cy=\"11\" r=\"24.3\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + Hex(kSpaceInner) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + Hex(kSpaceOuter) + "\"/>\n";
    svg += "    </radialGradient>\n";
    svg += "    <linearGradient id=\"hull\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"3\" x2=\"0\" y2=\"29\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + Hex(kHullLit) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + Hex(kHullDark) + "\"/>\n";
    svg += "    </linearGradient>\n";
    svg +=
        "    <linearGradient id=\"flame\" gradientUnits=\"userSpaceOnUse\" x1=\"5.2\" y1=\"0\" x2=\"0.5\" y2=\"0\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"" + Hex(kFlameHot) + "\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"" + Hex(kFlameCool) + "\"/>\n";
    svg += "    </linearGradient>\n";
    svg +=
        "    <linearGradient id=\"fuselage\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"13.2\" x2=\"0\" "
        "y2=\"18.8\">\n";
    svg += "      <stop offset=\"0\" stop-color=\"#ffffff\"/>\n";
    svg += "      <stop offset=\"1\" stop-color=\"#afbedc\"/>\n";
    svg += "    </linearGradient>\n";
    svg += "    <clipPath id=\"body\">\n";
    svg += "      <polygon points=\"" + Points(kShipBody) + "\"/>\n";
    svg += "    </clipPath>\n";
    svg += "  </defs>\n";
    char circle[200];
    std::snprintf(circle, sizeof circle,
                  "  <circle cx=\"16\" cy=\"16\" r=\"%g\" fill=\"url(#space)\" stroke=\"%s\" stroke-width=\"0.9\"/>\n",
                  kDiscRadius - 0.45, Hex(kRim).c_str());
    svg += circle;
    for (const TStar& star : kStars) {
        std::snprintf(circle, sizeof circle, "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#e6ebff\"/>\n", star.x,
                      star.y, star.radius);
        svg += circle;
    }
    svg += std::string("  <g transform=\"") + transform + "\">\n";
    svg += "    <polygon points=\"" + Points(kFlame) + "\" fill=\"url(#flame)\"/>\n";
    svg += "    <polygon points=\"" + Points(kShipBody) + "\" fill=\"url(#hull)\"/>\n";
    svg += "    <g clip-path=\"url(#body)\">\n";
    svg += "      <path d=\"M6.4 4.2 L18 11.9\" stroke=\"#ebf5ff\" stroke-width=\"1.1\" stroke-opacity=\"0.9\"/>\n";
    svg += "      <path d=\"M6.4 27.8 L18 20.1\" stroke=\"#aabee6\" stroke-width=\"1.1\" stroke-opacity=\"0.8\"/>\n";
    svg += "    </g>\n";
    svg += "    <polygon points=\"" + Points(kShipFuselage) + "\" fill=\"url(#fuselage)\"/>\n";
    svg += "    <ellipse cx=\"19.5\" cy=\"16\" rx=\"3.4\" ry=\"1.45\" fill=\"#2a6cc8\"/>\n";
    svg += "  </g>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace icon

// ---------------------------------------------------------------------------------------
// Sounds.

struct TWave {
    int rate;
    int channels;
    std::vector<double> samples;  // interleaved, nominally in [-1, 1]
};

TWave MakeWave(int rate, int channels, double seconds, bool evenBytes) {
    size_t frames = static_cast<size_t>(std::lround(rate * seconds));
    if (evenBytes && (frames * channels) % 2) ++frames;  // no RIFF pad byte needed
    return {rate, channels, std::vector<double>(frames * channels, 0.0)};
}

// Scales to the given peak, then fades both ends to avoid clicks.
void Finish(TWave& w, double peak, double fadeIn, double fadeOut) {
    double max = 0;
    for (double s : w.samples) max = std::max(max, std::fabs(s));
    if (max > 0)
        for (double& s : w.samples) s *= peak / max;
    const size_t frames = w.samples.size() / w.channels;
    const size_t in = static_cast<size_t>(fadeIn * w.rate), out = static_cast<size_t>(fadeOut * w.rate);
    for (size_t f = 0; f < frames; ++f) {
        double g = 1.0;
        if (f < in) g = std::sin(0.5 * kPi * (f + 0.5) / in);
        if (f + out >= frames) g = std::min(g, std::sin(0.5 * kPi * (frames - f - 0.5) / out));
        for (int c = 0; c < w.channels; ++c) w.samples[f * w.channels + c] *= g * g;
    }
}

void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> EncodeWav(const TWave& w, int bits) {
    const std::uint32_t bytesPerSample = bits / 8;
    const auto dataSize = static_cast<std::uint32_t>(w.samples.size() * bytesPerSample);
    std::vector<std::uint8_t> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, 36 + dataSize, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);  // PCM
    PutLe(out, w.channels, 2);
    PutLe(out, w.rate, 4);
    PutLe(out, w.rate * w.channels * bytesPerSample, 4);
    PutLe(out, w.channels * bytesPerSample, 2);
    PutLe(out, bits, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, dataSize, 4);
    for (double s : w.samples) {
        s = std::clamp(s, -1.0, 1.0);
        if (bits == 8) {
            out.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(128.0 + s * 127.0), 0L, 255L)));
        } else {
            const long v = std::clamp(std::lround(s * 32767.0), -32768L, 32767L);
            PutLe(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))), 2);
        }
    }
    return out;
}

// Topology-preserving state-variable filter (stable while its frequency moves).
class TSvf {
public:
    void Set(double freq, double q, double rate) {
        freq = std::clamp(freq, 10.0, rate * 0.45);
        g_ = std::tan(kPi * freq / rate);
        k_ = 1.0 / q;
    }
    void Run(double x) {
        const double a1 = 1.0 / (1.0 + g_ * (g_ + k_)), a2 = g_ * a1, a3 = g_ * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        low = v2;
        band = v1;
        high = x - k_ * v1 - v2;
    }
    double low = 0, band = 0, high = 0;

private:
    double g_ = 0, k_ = 1, ic1_ = 0, ic2_ = 0;
};

// A gentle high-pass that keeps the sub-audible drift of the noise out of the file.
void RemoveDc(TWave& w, double cutoff) {
    TSvf hp;
    hp.Set(cutoff, 0.7071, w.rate);
    for (double& s : w.samples) {
        hp.Run(s);
        s = hp.high;
    }
}

double Env(double t, double attack, double decay) {
    if (t < 0) return 0;
    return (1.0 - std::exp(-t / attack)) * std::exp(-t / decay);
}

// A rock breaking up: a low thump, a filtered crash, a rumble and falling debris.
struct TRockSound {
    double thumpFrom, thumpTo, thumpDecay, thumpLevel;
    double crashFrom, crashTo, crashDecay, crashLevel;
    double rumbleCut, rumbleDecay, rumbleLevel;
    double crackLevel;
    int debris;
    double debrisFreq, debrisSpan;
};

TWave RockSound(int rate, double seconds, std::uint64_t seed, const TRockSound& p) {
    TRng rng(seed);
    TWave w = MakeWave(rate, 1, seconds, true);
    const size_t n = w.samples.size();
    TSvf crash, rumble, crack;
    double phase = 0, brown = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double white = rng.Signed();
        // Low thump with a falling pitch.
        const double f = p.thumpTo + (p.thumpFrom - p.thumpTo) * std::exp(-t / 0.09);
        phase += 2 * kPi * f / rate;
        double s = p.thumpLevel * std::sin(phase) * Env(t, 0.002, p.thumpDecay);
        // Crash: noise through a low-pass closing down.
        crash.Set(p.crashTo + (p.crashFrom - p.crashTo) * std::exp(-t / (p.crashDecay * 0.8)), 0.8, rate);
        crash.Run(white);
        s += p.crashLevel * crash.low * Env(t, 0.0015, p.crashDecay);
        // Rumble: brown noise, low-passed.
        brown = 0.985 * brown + 0.12 * white;
        rumble.Set(p.rumbleCut, 0.9, rate);
        rumble.Run(brown);
        s += p.rumbleLevel * rumble.low * Env(t, 0.01, p.rumbleDecay);
        // The first crack: a bright, very short band of noise.
        crack.Set(2600, 1.2, rate);
        crack.Run(white);
        s += p.crackLevel * crack.band * Env(t, 0.0008, 0.018);
        w.samples[i] = s;
    }
    // Debris: short, decaying grains of band-passed noise, thinning out.
    for (int d = 0; d < p.debris; ++d) {
        const double start = p.debrisSpan * std::pow(rng.Uniform(), 1.8);
        const double freq = p.debrisFreq * rng.Range(0.6, 1.6);
        const double level = rng.Range(0.15, 0.45) * std::exp(-start / (p.debrisSpan * 0.5));
        const double len = rng.Range(0.012, 0.04);
        TSvf grain;
        grain.Set(freq, 3.0, rate);
        const size_t s0 = static_cast<size_t>(start * rate);
        for (size_t i = s0; i < n && i < s0 + static_cast<size_t>(len * 4 * rate); ++i) {
            const double t = static_cast<double>(i - s0) / rate;
            grain.Run(rng.Signed());
            w.samples[i] += level * grain.band * Env(t, 0.001, len);
        }
    }
    RemoveDc(w, 25.0);
    Finish(w, 0.9, 0.001, 0.03);
    return w;
}

TWave ShotSound() {
    TWave w = MakeWave(22050, 1, 0.95, false);
    const int rate = w.rate;
    std::vector<double> dry(w.samples.size());
    double phase = 0;
    for (size_t i = 0; i < dry.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = 170.0 + 1750.0 * std::exp(-t / 0.075);
        phase += 2 * kPi * f / rate;
        // Band-limited saw-ish tone: only harmonics under 9 kHz.
        double s = 0;
        for (int k = 1; k <= 7 && k * f < 9000.0; ++k) s += std::sin(k * phase) / (k * 1.3);
        dry[i] = s * Env(t, 0.0015, 0.11);
    }
    // Tail: a few darkening echoes.
    TSvf tone;
    tone.Set(2500, 0.7, rate);
    const size_t delay = static_cast<size_t>(0.085 * rate);
    for (size_t i = 0; i < dry.size(); ++i) {
        double echo = i >= delay ? w.samples[i - delay] : 0.0;
        tone.Run(echo);
        w.samples[i] = dry[i] + 0.42 * tone.low;
    }
    Finish(w, 0.7, 0.001, 0.05);
    return w;
}

TWave ShipExplodeSound() {
    TRng rng(0xB16B00Bull);
    TWave w = MakeWave(22050, 1, 3.30, true);
    const int rate = w.rate;
    const size_t n = w.samples.size();
    struct TBurst {
        double start, level, cutoff, decay;
    };
    std::vector<TBurst> bursts = {{0.0, 1.0, 9000, 0.55}};
    for (double s : {0.22, 0.47, 0.83, 1.3})
        bursts.push_back(
            {s + rng.Range(-0.04, 0.04), rng.Range(0.35, 0.6), rng.Range(1800, 3500), rng.Range(0.18, 0.35)});
    std::vector<TSvf> filters(bursts.size());
    TSvf rumble;
    rumble.Set(110, 0.8, rate);
    double brown = 0, phase = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double white = rng.Signed();
        double s = 0;
        for (size_t b = 0; b < bursts.size(); ++b) {
            const double bt = t - bursts[b].start;
            if (bt < 0) continue;
            const double cut = 120.0 + bursts[b].cutoff * std::exp(-bt / (bursts[b].decay * 0.9));
            filters[b].Set(cut, 0.75, rate);
            filters[b].Run(white);
            s += bursts[b].level * filters[b].low * Env(bt, 0.003, bursts[b].decay);
        }
        brown = 0.99 * brown + 0.1 * white;
        rumble.Run(brown);
        s += 1.6 * rumble.low * Env(t, 0.02, 1.1);
        const double f = 28.0 + 40.0 * std::exp(-t / 0.2);
        phase += 2 * kPi * f / rate;
        s += 0.55 * std::sin(phase) * Env(t, 0.004, 0.45);
        w.samples[i] = s;
    }
    // Crackling debris.
    for (int d = 0; d < 70; ++d) {
        const double start = 2.2 * std::pow(rng.Uniform(), 1.6);
        const double level = rng.Range(0.08, 0.3) * std::exp(-start / 1.2);
        const double len = rng.Range(0.006, 0.025);
        TSvf grain;
        grain.Set(rng.Range(900, 4000), 2.5, rate);
        const size_t s0 = static_cast<size_t>(start * rate);
        for (size_t i = s0; i < n && i < s0 + static_cast<size_t>(len * 5 * rate); ++i) {
            grain.Run(rng.Signed());
            w.samples[i] += level * grain.band * Env(static_cast<double>(i - s0) / rate, 0.0008, len);
        }
    }
    RemoveDc(w, 20.0);
    Finish(w, 0.92, 0.001, 0.08);
    return w;
}

// Engine hum: every component repeats a whole number of times in the five seconds, so the
// sound loops without a seam; kept soft because several copies overlap.
TWave UfoThrustSound() {
    TWave w = MakeWave(44100, 1, 5.0, false);
    const int rate = w.rate;
    const double f0 = 82.4;  // 412 cycles in 5 s
    const double amps[] = {1.0, 0.55, 0.38, 0.22, 0.14, 0.09, 0.05};
    for (size_t i = 0; i < w.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double warble = 0.9 * std::sin(2 * kPi * 3.0 * t);        // 15 cycles
        const double pulse = 1.0 + 0.22 * std::sin(2 * kPi * 6.0 * t);  // 30 cycles
        double s = 0;
        for (int k = 1; k <= 7; ++k) s += amps[k - 1] * std::sin(2 * kPi * k * f0 * t + k * warble * 0.3);
        // A second, slightly detuned voice beating slowly against the first (3 beats).
        s += 0.5 * std::sin(2 * kPi * 83.0 * t + warble * 0.3) + 0.2 * std::sin(2 * kPi * 166.0 * t);
        // A faint high whine.
        s += 0.06 * std::sin(2 * kPi * 659.2 * t) * (0.5 + 0.5 * std::sin(2 * kPi * 1.0 * t));
        w.samples[i] = s * pulse;
    }
    Finish(w, 0.22, 0.006, 0.006);
    return w;
}

TWave ThrustSound() {
    TRng rng(0x7412057ull);
    TWave w = MakeWave(11025, 1, 0.07, false);
    TSvf band, low;
    band.Set(1400, 0.8, w.rate);
    low.Set(700, 0.7, w.rate);
    // Warm the filters up so the start is not a step.
    for (int i = 0; i < 200; ++i) {
        const double x = rng.Signed();
        band.Run(x);
        low.Run(x);
    }
    for (double& s : w.samples) {
        const double x = rng.Signed();
        band.Run(x);
        low.Run(x);
        s = 0.6 * band.band + 0.8 * low.low;
    }
    Finish(w, 0.3, 0.008, 0.012);
    return w;
}

// The shield. The ship starts this sound again on every frame the shield is up, so a held
// shield is some ninety copies of it a frame apart. Each copy is therefore a short airy
// burst that has nearly died away within a tenth of a second: held, the copies blend into
// a steady shimmering hiss with a faint sixty-a-second flutter; tapped, it is one soft
// "fsh". Its level is set for the held case, where the copies add up, so that the sum
// neither clips nor drowns the rest of the game. The file keeps its old length and format;
// after the burst it is silent.
TWave WhooshSound() {
    TRng rng(0xF00D5ull);
    TWave w = MakeWave(11025, 2, 1.54, false);
    const size_t frames = w.samples.size() / 2;
    constexpr double kAttack = 0.004, kDecay = 0.045, kEnd = 0.35;  // seconds
    TSvf bodyL, bodyR, airL, airR;
    for (size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / w.rate;
        if (t > kEnd) break;
        // The band falls a little as the burst fades, which reads as energy settling.
        const double centre = 1400.0 - 500.0 * std::min(1.0, t / 0.1);
        bodyL.Set(centre, 1.6, w.rate);
        bodyR.Set(centre * 1.06, 1.6, w.rate);
        airL.Set(3200, 0.8, w.rate);
        airR.Set(3400, 0.8, w.rate);
        const double shared = rng.Signed();  // mostly the same noise on both sides: centred
        bodyL.Run(0.8 * shared + 0.2 * rng.Signed());
        bodyR.Run(0.8 * shared + 0.2 * rng.Signed());
        airL.Run(rng.Signed());
        airR.Run(rng.Signed());
        const double env = std::min(1.0, t / kAttack) * std::exp(-t / kDecay) * (1.0 - Smoothstep(kEnd * 0.7, kEnd, t));
        w.samples[2 * f] = (bodyL.band + 0.3 * airL.band) * env;
        w.samples[2 * f + 1] = (bodyR.band + 0.3 * airR.band) * env;
    }
    Finish(w, kShieldBurstPeak, 0.0, 0.0);
    return w;
}

// A rising arpeggio of bright, chime-like notes ending on a held, shimmering top note.
TWave ExtraShipSound() {
    TWave w = MakeWave(11025, 1, 1.28, true);
    const int rate = w.rate;
    const double c5 = 523.25;
    const double semis[] = {0, 4, 7, 12, 16, 19, 24};
    const double step = 0.07;
    for (int note = 0; note < 7; ++note) {
        const bool last = note == 6;
        const double f = c5 * std::pow(2.0, semis[note] / 12.0);
        const double start = note * step;
        const double decay = last ? 0.4 : 0.15;
        double phase = 0;
        for (size_t i = static_cast<size_t>(start * rate); i < w.samples.size(); ++i) {
            const double t = static_cast<double>(i) / rate - start;
            const double vib = last ? 1.0 + 0.005 * std::sin(2 * kPi * 6.0 * t) * Clamp01(t / 0.25) : 1.0;
            phase += 2 * kPi * f * vib / rate;
            double s = 0;
            if (last) {
                // The top C with the C an octave below for body.
                s = std::sin(phase) + 0.7 * std::sin(0.5 * phase) + 0.25 * std::sin(1.5 * phase);
            } else {
                // Square-ish: odd harmonics below Nyquist.
                for (int k = 1; k <= 9 && k * f < 5000.0; k += 2) s += std::sin(k * phase) / k;
            }
            w.samples[i] += (last ? 0.75 : 0.6) * s * Env(t, 0.002, decay);
        }
    }
    Finish(w, 0.85, 0.002, 0.04);
    return w;
}

// ---------------------------------------------------------------------------------------

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// Writes to a temporary name first, then renames over the old file.
bool SavePicture(const std::filesystem::path& dir, const char* name, int width, int height, int channels,
                 const std::vector<std::uint8_t>& pixels) {
    const std::filesystem::path path = dir / name, temp = dir / (std::string(name) + ".tmp");
    if (!WritePng(temp.c_str(), width, height, channels, pixels.data())) return false;
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    return !error;
}

bool SavePicture(const std::filesystem::path& dir, const char* name, const TCanvas& cv) {
    return SavePicture(dir, name, cv.w, cv.h, 3, ToRgbBytes(cv));
}

bool SaveBytes(const std::filesystem::path& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir / name, temp = dir / (std::string(name) + ".tmp");
    if (!WriteBytes(temp, bytes)) return false;
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    return !error;
}

bool SaveSound(const std::filesystem::path& dir, const char* name, const TWave& wave, int bits) {
    return SaveBytes(dir, name, EncodeWav(wave, bits));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);

    int failures = 0;
    auto check = [&](bool ok, const char* name) {
        if (!ok) {
            std::fprintf(stderr, "gen_assets: cannot write %s\n", (dir / name).c_str());
            ++failures;
        }
    };

    // Pictures.
    check(SavePicture(dir, "lg.png", DrawRock(100, 74, 0x1A12C0C4ull, 6, 4.0, 10.5)), "lg.png");
    check(SavePicture(dir, "med.png", DrawRock(49, 39, 0x3ED1C0C4ull, 3, 2.8, 5.5)), "med.png");
    check(SavePicture(dir, "sm.png", DrawRock(27, 25, 0x05A11C0Cull, 2, 2.0, 3.4)), "sm.png");
    check(SavePicture(dir, "ufo.png", DrawUfo()), "ufo.png");
    check(SavePicture(dir, "turret.png", DrawTurret()), "turret.png");
    check(SavePicture(dir, "ship.png", DrawShip()), "ship.png");
    check(SavePicture(dir, "shield.png", DrawShield()), "shield.png");
    check(SavePicture(dir, "spark.png", 64, 64, 4, DrawSparkRgba()), "spark.png");
    check(SavePicture(dir, "ufomissile.png", DrawMissile(Rgb255(200, 255, 200), Rgb255(40, 220, 60))),
          "ufomissile.png");
    check(SavePicture(dir, "missile.png", DrawMissile(Rgb255(255, 255, 255), Rgb255(170, 185, 215))), "missile.png");

    // Sounds.
    check(SaveSound(dir, "lg.wav",
                    RockSound(11127, 1.72, 0x1A12ull,
                              {75, 38, 0.28, 0.9, 2600, 160, 0.32, 1.0, 140, 0.55, 2.2, 0.25, 45, 900, 0.9}),
                    8),
          "lg.wav");
    check(SaveSound(dir, "med.wav",
                    RockSound(11025, 1.88, 0x3ED1ull,
                              {120, 60, 0.18, 0.6, 4200, 300, 0.24, 1.0, 260, 0.4, 1.4, 0.35, 55, 1500, 1.1}),
                    8),
          "med.wav");
    check(SaveSound(dir, "sm.wav",
                    RockSound(11025, 1.46, 0x05A1ull,
                              {200, 110, 0.07, 0.35, 5000, 700, 0.12, 0.9, 500, 0.18, 0.6, 0.6, 30, 2400, 0.7}),
                    8),
          "sm.wav");
    check(SaveSound(dir, "shot.wav", ShotSound(), 16), "shot.wav");
    check(SaveSound(dir, "shipexplode.wav", ShipExplodeSound(), 8), "shipexplode.wav");
    check(SaveSound(dir, "ufothrust.wav", UfoThrustSound(), 16), "ufothrust.wav");
    check(SaveSound(dir, "thrust.wav", ThrustSound(), 16), "thrust.wav");
    check(SaveSound(dir, "whoosh03.wav", WhooshSound(), 8), "whoosh03.wav");
    check(SaveSound(dir, "extraship.wav", ExtraShipSound(), 8), "extraship.wav");

    // The desktop icon at the sizes menus and launchers ask for (192 and 512 are what
    // phones ask an installable page for), and as SVG.
    const std::filesystem::path iconDir = dir / "icons";
    std::filesystem::create_directories(iconDir, error);
    for (int size : {16, 32, 48, 64, 128, 192, 256, 512}) {
        const std::string name = "vorrakai-" + std::to_string(size) + ".png";
        check(SavePicture(iconDir, name.c_str(), size, size, 4, icon::ToRgbaBytes(icon::Draw(size))),
              ("icons/" + name).c_str());
    }
    const std::string svg = icon::Svg();
    check(SaveBytes(iconDir, "vorrakai.svg", std::vector<std::uint8_t>(svg.begin(), svg.end())), "icons/vorrakai.svg");

    return failures ? 1 : 0;
}
