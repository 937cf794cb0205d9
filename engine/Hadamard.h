/*
 * Mixes eight values with an unnormalised Hadamard transform in three butterfly stages, pairing
 * values 1, 2, then 4 apart, and then scales the result.
 */
#pragma once

#include <array>
#include <cstddef>

namespace vorn
{

/** Orthonormal 8-point Hadamard mix (Sylvester order) as three butterfly stages. */
inline std::array<float, 8> hadamard(const std::array<float, 8>& x) noexcept
{
    std::array<float, 8> a, b, y;
    for (std::size_t i = 0; i < 8; i += 2)
    {
        a[i] = x[i] + x[i + 1];
        a[i + 1] = x[i] - x[i + 1];
    }
    for (std::size_t i : {0u, 1u, 4u, 5u})
    {
        b[i] = a[i] + a[i + 2];
        b[i + 2] = a[i] - a[i + 2];
    }
    for (std::size_t i = 0; i < 4; ++i)
    {
        y[i] = b[i] + b[i + 4];
        y[i + 4] = b[i] - b[i + 4];
    }
    // Each stage multiplies the vector's length by sqrt 2, and 1/sqrt 8 undoes all three, so the
    // output keeps the input's energy.
    for (auto& v : y)
        v *= 0.35355338f;
    return y;
}

} // namespace vorn
