#include "imaging/Sine.h"

#include <cmath>

namespace Quillmark::Imaging {

namespace {

// pi / 2 in three parts: the first two of 33 significant bits, so that n times either is exact
// for n below 2^20, and the rest.
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0.6366197723675814;

// On [-pi/4, pi/4] the Taylor series to the 17th and 18th powers are far below a unit in the
// last place; the coefficients are (-1)^k / n! rounded to double.
double SineNearZero(double r)
{
    const double z = r * r;
    double p = 2.8114572543455206e-15;
    p = p * z - 7.647163731819816e-13;
    p = p * z + 1.6059043836821613e-10;
    p = p * z - 2.505210838544172e-08;
    p = p * z + 2.7557319223985893e-06;
    p = p * z - 0.0001984126984126984;
    p = p * z + 0.008333333333333333;
    p = p * z - 0.16666666666666666;
    return r + r * z * p;
}

double CosineNearZero(double r)
{
    const double z = r * r;
    double p = -1.5619206968586225e-16;
    p = p * z + 4.779477332387385e-14;
    p = p * z - 1.1470745597729725e-11;
    p = p * z + 2.08767569878681e-09;
    p = p * z - 2.755731922398589e-07;
    p = p * z + 2.48015873015873e-05;
    p = p * z - 0.001388888888888889;
    p = p * z + 0.041666666666666664;
    // 1 - z / 2 rounded, with the rounding error of that difference added back.
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    return w + (((1.0 - w) - half) + z * z * p);
}

} // namespace

double Sine(double x)
{
    if (!std::isfinite(x)) {
        return x - x;
    }
    if (x < 0) {
        return -Sine(-x);
    }
    // x = n pi / 2 + r with |r| <= pi / 4, r taken in steps that lose no bits.
    const double n = std::floor(x * kTwoOverPi + 0.5);
    const double r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
    switch (static_cast<long long>(std::fmod(n, 4.0))) {
    case 0:
        return SineNearZero(r);
    case 1:
        return CosineNearZero(r);
    case 2:
        return -SineNearZero(r);
    default:
        return -CosineNearZero(r);
    }
}

} // namespace Quillmark::Imaging
