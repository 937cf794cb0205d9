#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <utility>

namespace vorn
{

/** The vintage converter: a 13.5 kHz low-pass (four one-poles in series per channel), 16-bit truncation towards
    minus infinity with a slight curve, and about 1.15 steps of white dither from a generator that runs on for the
    engine's whole life, left then right. */
class VintageConverter
{
public:
    /** The coefficient for the rate; the first prepare of any engine also builds the shared table of shaped steps. */
    void prepare(double sampleRate);

    /** Clears the filters; the dither runs on. */
    void reset() noexcept;

    /** count samples of each channel, in place. */
    void process(float* left, float* right, int count) noexcept;

    /** One sample pair, in plain scalar code: what process() gives, bit for bit. */
    std::pair<float, float> processSample(float left, float right) noexcept;

private:
    float coefficient = 0.0f; // 1 - exp(-2*pi*13500/sr)
    std::array<float, 4> lowPassL{}, lowPassR{};
    juce::uint32 seed = 625341585u;
};

} // namespace vorn
