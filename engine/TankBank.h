#pragma once

#include "engine/LineStorage.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>
#include <vector>

namespace vorn
{

/** One delay line of a tank bank: its circular buffer of one second, in the tank's storage. */
class Line
{
public:
    LineBuffer buffer;
};

/** The eight lines of a tank bank with their state kept lane by lane, so that the eight run together:
    nominal lengths, modulation phases and rates, the 200 Hz and 2500 Hz band splits (x1, y) and the cached
    decay gains with the keys they were computed for. The lines' buffers have one length, and since they are
    written together they share one write index. */
class TankBank
{
public:
    using Lanes = std::array<float, 8>;

    TankBank() noexcept
    {
        rate.fill(1.0f);
        lowGain.fill(1.0f);
        highGain.fill(1.0f);
        cachedDecay.fill(-1.0f);
        cachedRtLow.fill(-1.0f);
        cachedRtHigh.fill(-1.0f);
        cachedLength.fill(-1);
    }

    Line& operator[](size_t i) noexcept { return lines[i]; }
    const Line& operator[](size_t i) const noexcept { return lines[i]; }
    Line* begin() noexcept { return lines.data(); }
    Line* end() noexcept { return lines.data() + lines.size(); }
    const Line* begin() const noexcept { return lines.data(); }
    const Line* end() const noexcept { return lines.data() + lines.size(); }
    static constexpr size_t size() noexcept { return 8; }

    std::array<Line, 8> lines;
    int writeIndex = 0;
    std::array<int, 8> length{};
    alignas(32) Lanes phase{}, rate{};
    alignas(32) Lanes lowX1{}, lowY{}, highX1{}, highY{};
    alignas(32) Lanes gain{}, lowGain{}, highGain{};
    alignas(32) Lanes cachedDecay{}, cachedRtLow{}, cachedRtHigh{};
    std::array<int, 8> cachedLength{};

    // What the current block's controls make of the lengths and depth (set before the bank runs).
    alignas(32) Lanes scaledNominal{}, ratePerSample{};
    float depthSamples = 0.0f, inject = 0.0f;
    int taps = 1;
};

/** The tank's soft limit of a sample about to be written: beyond +-0.92 it bends towards +-1.1. */
inline float softLimitTank(float v) noexcept
{
    if (v > 0.92f)
        v = 0.92f + 0.18f * std::tanh(5.0f * (v - 0.92f));
    if (v < -0.92f)
        v = -0.92f + 0.18f * std::tanh(5.0f * (v + 0.92f));
    return v;
}

} // namespace vorn
