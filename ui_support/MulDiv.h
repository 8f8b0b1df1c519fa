#pragma once

#include <cmath>

// The platform's MulDiv: a × b / c rounded to the nearest integer. Every
// 96-DPI length of the windows goes through it on its way to the screen.
inline int MulDiv(int a, int b, int c)
{
    return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}
