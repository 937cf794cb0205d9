#pragma once

#include "engine/LaneMath.h"

#include <juce_core/juce_core.h>

namespace vorn
{

/** The engine's noise and dither generator: s becomes s * kRandomMultiplier + kRandomIncrement (modulo 2^32). */
inline constexpr juce::uint32 kRandomMultiplier = 1664525u, kRandomIncrement = 1013904223u;

/** One step of the engine's 32-bit linear congruential generator: a value in [-1, 1). */
inline float nextRandom(juce::uint32& state) noexcept
{
    state = state * kRandomMultiplier + kRandomIncrement;
    return static_cast<float>(state >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

/** Eight successive draws of nextRandom as four pairs: the first of each pair in `first`, the second in
    `second`, for stages that draw twice a sample. */
struct RandomPairs
{
    lanes::Float4 first, second;
};

inline RandomPairs nextRandomPairs(juce::uint32& state) noexcept
{
    // A state s taken k steps on is s * m^k + c * (m^(k-1) + ... + 1), modulo 2^32.
    constexpr juce::uint32 m1 = kRandomMultiplier, m2 = m1 * m1, m3 = m2 * m1, m4 = m3 * m1;
    constexpr juce::uint32 c = kRandomIncrement;
    const lanes::UInt4 one = lanes::UInt4{state, state, state, state} * lanes::UInt4{m1, m2, m3, m4} +
                             lanes::UInt4{c, c * (m1 + 1u), c * (m2 + m1 + 1u), c * (m3 + m2 + m1 + 1u)};
    const juce::uint32 c4 = c * (m3 + m2 + m1 + 1u);
    const lanes::UInt4 two = one * lanes::UInt4{m4, m4, m4, m4} + lanes::UInt4{c4, c4, c4, c4};
    state = two[3];
    const auto draw = [](lanes::UInt4 states)
    {
        return __builtin_convertvector(reinterpret_cast<lanes::Int4>(states >> 8), lanes::Float4) *
                   lanes::splat<lanes::Float4>(1.0f / 8388608.0f) -
               lanes::splat<lanes::Float4>(1.0f);
    };
    const lanes::Float4 a = draw(one), b = draw(two);
    return {lanes::shuffle<0, 2, 4, 6>(a, b), lanes::shuffle<1, 3, 5, 7>(a, b)};
}

} // namespace vorn
