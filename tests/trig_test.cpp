// The game's own trigonometry: close to the exact values everywhere, exact where the rules
// need it (quarter turns, signed zeros, the edges of atan2), and the same bits on every
// build: a hash over 200,000 results is pinned here, and the cross-build check of the
// replays runs this same computation under each compiler the game is built with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/trig.h"
#include "tests/trig_probe.h"

namespace {

// How far `value` is from `exact`, in units of the last place of `exact`.
double UlpsOff(double value, long double exact) {
    const double nearest = static_cast<double>(exact);
    const double ulp = std::nextafter(std::fabs(nearest), std::numeric_limits<double>::infinity()) - std::fabs(nearest);
    return static_cast<double>(std::fabs(static_cast<long double>(value) - exact) / ulp);
}

TEST(Trig, SineAndCosineAreWithinAFewUlpsOfExact) {
    double worst = 0;
    for (int step = -720000; step <= 720000; step += 7) {
        const double degrees = step / 1000.0 + 0.000123;
        const long double radians = static_cast<long double>(degrees) * (3.14159265358979323846264338327950288L / 180);
        const long double exactSine = std::sin(radians), exactCosine = std::cos(radians);
        double sine = 0, cosine = 0;
        SinCosDegrees(degrees, sine, cosine);
        // Near zero an ulp is tiny; there the absolute error is what counts.
        if (std::fabs(static_cast<double>(exactSine)) > 1e-3) worst = std::max(worst, UlpsOff(sine, exactSine));
        if (std::fabs(static_cast<double>(exactCosine)) > 1e-3) worst = std::max(worst, UlpsOff(cosine, exactCosine));
        EXPECT_NEAR(sine, static_cast<double>(exactSine), 3e-16) << degrees;
        EXPECT_NEAR(cosine, static_cast<double>(exactCosine), 3e-16) << degrees;
    }
    EXPECT_LT(worst, 3.5);
}

TEST(Trig, QuarterTurnsAndOddValuesAreExact) {
    const struct {
        double degrees, sine, cosine;
    } cases[] = {
        {0, 0, 1},    {90, 1, 0},       {180, 0, -1},
        {270, -1, 0}, {360, 0, 1},      {-90, -1, 0},
        {-0.0, 0, 1}, {1e9 * 90, 0, 1}, {30, 0.49999999999999994, 0.86602540378443871},
    };
    for (const auto& c : cases) {
        double sine = 9, cosine = 9;
        SinCosDegrees(c.degrees, sine, cosine);
        EXPECT_EQ(sine, c.sine) << c.degrees;
        EXPECT_EQ(cosine, c.cosine) << c.degrees;
        // A whole quarter turn gives a positive zero, never a negative one.
        if (sine == 0) {
            EXPECT_FALSE(std::signbit(sine)) << c.degrees;
        }
        if (cosine == 0) {
            EXPECT_FALSE(std::signbit(cosine)) << c.degrees;
        }
    }
    for (const double odd : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(SinDegrees(odd)));
        EXPECT_TRUE(std::isnan(CosDegrees(odd)));
    }
}

TEST(Trig, Atan2AgreesWithTheLibraryInEveryQuadrantAndAtItsEdges) {
    for (int i = -200; i <= 200; ++i) {
        for (const double x : {-1000.0, -3.5, -1.0, -0.01, 0.01, 1.0, 2.0, 1e6}) {
            const double y = i * 0.37;
            EXPECT_NEAR(Atan2(y, x), std::atan2(y, x), 5e-16) << y << ", " << x;
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double edges[][2] = {{0.0, 1.0},  {-0.0, 1.0}, {0.0, -1.0},     {-0.0, -1.0},     {1.0, 0.0}, {-1.0, -0.0},
                               {inf, inf},  {inf, -inf}, {-inf, inf},     {-inf, -inf},     {1.0, inf}, {1.0, -inf},
                               {-1.0, inf}, {inf, 3.0},  {1e300, 1e-300}, {1e-300, -1e300}, {0.0, 0.0}, {-0.0, -0.0}};
    for (const auto& [y, x] : edges) {
        const double ours = Atan2(y, x), library = std::atan2(y, x);
        EXPECT_NEAR(ours, library, 5e-16) << y << ", " << x;
        EXPECT_EQ(std::signbit(ours), std::signbit(library)) << y << ", " << x;
    }
    EXPECT_TRUE(std::isnan(Atan2(std::numeric_limits<double>::quiet_NaN(), 1.0)));
}

// The bits themselves, pinned: any build that computes another value for any of these
// 200,000 results plays recorded games differently.
TEST(Trig, TheSameBitsOnEveryBuild) { EXPECT_EQ(TrigProbeHash(), kTrigProbeHash); }

}  // namespace
