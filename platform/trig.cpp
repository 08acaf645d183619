// Deterministic trigonometry: argument reduction in degrees (exact), then fdlibm's kernels.
#include "platform/trig.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;  // π / 180, rounded once

// sin x for |x| <= π/4 (a little beyond is fine): x + x³·(S1 + x²·r).
double KernelSin(double x) {
    constexpr double S1 = -1.66666666666666324348e-01;
    constexpr double S2 = 8.33333333332248946124e-03;
    constexpr double S3 = -1.98412698298579493134e-04;
    constexpr double S4 = 2.75573137070700676789e-06;
    constexpr double S5 = -2.50507602534068634195e-08;
    constexpr double S6 = 1.58969099521155010221e-10;
    const double z = x * x;
    const double w = z * z;
    const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
    const double v = z * x;
    return x + v * (S1 + z * r);
}

// cos x for |x| <= π/4, with 1 − x²/2 split so that its rounding error is kept.
double KernelCos(double x) {
    constexpr double C1 = 4.16666666666666019037e-02;
    constexpr double C2 = -1.38888888888741095749e-03;
    constexpr double C3 = 2.48015872894767294178e-05;
    constexpr double C4 = -2.75573143513906633035e-07;
    constexpr double C5 = 2.08757232129817482790e-09;
    constexpr double C6 = -1.13596475577881948265e-11;
    const double z = x * x;
    double w = z * z;
    const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
    const double hz = 0.5 * z;
    w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + z * r);
}

// atan x, as fdlibm reduces it: against atan 0.5, 1, 1.5 or ∞ by the size of |x|.
double Atan(double x) {
    constexpr double kAtanHigh[] = {4.63647609000806093515e-01, 7.85398163397448278999e-01, 9.82793723247329054082e-01,
                                    1.57079632679489655800e+00};
    constexpr double kAtanLow[] = {2.26987774529616870924e-17, 3.06161699786838301793e-17, 1.39033110312309984516e-17,
                                   6.12323399573676603587e-17};
    constexpr double aT[] = {3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
                             -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
                             6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
                             -3.65315727442169155270e-02, 1.62858201153657823623e-02};
    if (std::isnan(x)) return x + x;
    const bool negative = std::signbit(x);
    double magnitude = std::fabs(x);
    if (magnitude >= 0x1p66) return negative ? -(kAtanHigh[3] + kAtanLow[3]) : kAtanHigh[3] + kAtanLow[3];
    int id = -1;
    if (magnitude < 0.4375) {
        if (magnitude < 0x1p-27) return x;
    } else if (magnitude < 1.1875) {
        if (magnitude < 0.6875) {
            id = 0;
            magnitude = (2.0 * magnitude - 1.0) / (2.0 + magnitude);
        } else {
            id = 1;
            magnitude = (magnitude - 1.0) / (magnitude + 1.0);
        }
    } else if (magnitude < 2.4375) {
        id = 2;
        magnitude = (magnitude - 1.5) / (1.0 + 1.5 * magnitude);
    } else {
        id = 3;
        magnitude = -1.0 / magnitude;
    }
    const double reduced = id < 0 ? x : magnitude;
    const double z = reduced * reduced;
    const double w = z * z;
    // The series split into its odd and even halves.
    const double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
    const double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
    if (id < 0) return reduced - reduced * (s1 + s2);
    const double angle = kAtanHigh[id] - ((reduced * (s1 + s2) - kAtanLow[id]) - reduced);
    return negative ? -angle : angle;
}

}  // namespace

void SinCosDegrees(double degrees, double& sine, double& cosine) {
    if (!std::isfinite(degrees)) {
        sine = cosine = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    // sin(−a) = −sin a, cos(−a) = cos a: work on the magnitude, within one turn (fmod is exact).
    const bool negative = degrees < 0;
    const double turned = std::fmod(std::fabs(degrees), 360.0);
    // The nearest quarter turn, and what is left of the angle beyond it: at most 45 degrees,
    // and exact, since the two are within a factor of two of each other.
    const int quarter = static_cast<int>((turned + 45.0) / 90.0);
    const double rest = turned - 90.0 * quarter;
    double s = 0, c = 1;
    if (rest != 0) {
        const double radians = rest * kRadiansPerDegree;
        s = KernelSin(radians);
        c = KernelCos(radians);
    }
    double sinTurned = 0, cosTurned = 0;
    switch (quarter % 4) {
        case 0: sinTurned = s, cosTurned = c; break;
        case 1: sinTurned = c, cosTurned = -s; break;
        case 2: sinTurned = -s, cosTurned = -c; break;
        default: sinTurned = -c, cosTurned = s; break;
    }
    // A whole quarter turn gives a positive zero, whichever way it was reached.
    if (sinTurned == 0) sinTurned = 0;
    if (cosTurned == 0) cosTurned = 0;
    sine = negative ? -sinTurned : sinTurned;
    if (sine == 0) sine = 0;
    cosine = cosTurned;
}

double SinDegrees(double degrees) {
    double sine = 0, cosine = 0;
    SinCosDegrees(degrees, sine, cosine);
    return sine;
}

double CosDegrees(double degrees) {
    double sine = 0, cosine = 0;
    SinCosDegrees(degrees, sine, cosine);
    return cosine;
}

double Atan2(double y, double x) {
    constexpr double kPi = 3.1415926535897931160e+00;
    constexpr double kPiLow = 1.2246467991473531772e-16;
    constexpr double kHalfPi = 1.5707963267948965580e+00;
    constexpr double kQuarterPi = 7.8539816339744827900e-01;
    if (std::isnan(x) || std::isnan(y)) return x + y;
    if (x == 1.0) return Atan(y);
    const bool yNegative = std::signbit(y), xNegative = std::signbit(x);
    if (y == 0) {
        if (!xNegative) return y;  // ±0 on the positive side
        return yNegative ? -kPi : kPi;
    }
    if (x == 0) return yNegative ? -kHalfPi : kHalfPi;
    if (std::isinf(x)) {
        if (std::isinf(y)) {
            const double angle = xNegative ? 3.0 * kQuarterPi : kQuarterPi;
            return yNegative ? -angle : angle;
        }
        const double angle = xNegative ? kPi : 0.0;
        return yNegative ? -angle : angle;
    }
    if (std::isinf(y)) return yNegative ? -kHalfPi : kHalfPi;
    // |y / x| by the exponents first, so that the division can neither overflow nor vanish.
    const int exponents = std::ilogb(y) - std::ilogb(x);
    double z = 0;
    bool straightUp = false;
    if (exponents > 60) {
        z = kHalfPi + 0.5 * kPiLow;
        straightUp = true;
    } else if (xNegative && exponents < -60) {
        z = 0.0;
    } else {
        z = Atan(std::fabs(y / x));
    }
    if (!xNegative || straightUp) return yNegative ? -z : z;
    return yNegative ? (z - kPiLow) - kPi : kPi - (z - kPiLow);
}
