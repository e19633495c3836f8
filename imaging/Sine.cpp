#include "imaging/Sine.h"

#include <cmath>
#include <initializer_list>

namespace Quillmark::Imaging {

namespace {

// pi / 2 in three parts: the first two of 33 significant bits, so that n times either is exact
// for n below 2^20, and the rest.
constexpr double kHalfPi1 = 0x1.921fb54400000p+0;
constexpr double kHalfPi2 = 0x1.0b4611a600000p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0.6366197723675814;

// The polynomial with the coefficients, highest power first, at z.
double Horner(double z, std::initializer_list<double> coefficients)
{
    double p = 0;
    for (const double c : coefficients) {
        p = p * z + c;
    }
    return p;
}

// On [-pi/4, pi/4] the Taylor series to the 17th and 18th powers are far below a unit in the
// last place; the coefficients are (-1)^k / n! rounded to double.
double SineNearZero(double r)
{
    const double z = r * r;
    const double p =
        Horner(z, {2.8114572543455206e-15, -7.647163731819816e-13, 1.6059043836821613e-10, -2.505210838544172e-08,
                   2.7557319223985893e-06, -0.0001984126984126984, 0.008333333333333333, -0.16666666666666666});
    return r + r * z * p;
}

double CosineNearZero(double r)
{
    const double z = r * r;
    const double p =
        Horner(z, {-1.5619206968586225e-16, 4.779477332387385e-14, -1.1470745597729725e-11, 2.08767569878681e-09,
                   -2.755731922398589e-07, 2.48015873015873e-05, -0.001388888888888889, 0.041666666666666664});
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
