// The game's own trigonometry: sine, cosine and arctangent built from IEEE's basic
// operations alone (+, −, ×, ÷, exact remainders), so that every platform and compiler
// the game is built with computes the same bits. The C libraries' sin, cos and atan2 are
// not required to round exactly, and glibc's, the Windows runtime's and the browser's give
// different last bits: a game recorded on one would play out differently on another. The
// rules of play call only these (drawing may call anything).
//
// Accurate to within three ulps (the exact reduction in degrees keeps large angles as
// accurate as small ones): the kernels are the classic minimax polynomials of
// Sun's freely distributable fdlibm, evaluated in a fixed order (the build never contracts
// floating point into fused multiply-adds).
#pragma once

// The sine and cosine of an angle in degrees. Whole quarter turns give exactly 0, 1 or −1
// (a positive 0). Not a number or an infinity gives not a number.
void SinCosDegrees(double degrees, double& sine, double& cosine);
double SinDegrees(double degrees);
double CosDegrees(double degrees);

// The angle of the point (x, y) from the positive x axis, in radians, −π to π, as C's
// atan2 defines it (signed zeros and infinities included).
double Atan2(double y, double x);
