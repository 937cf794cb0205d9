#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace vorn
{

/** Two cross-faded read pointers moving at the pitch ratio through a short circular buffer. */
class PitchShifter
{
public:
    void prepare(double sampleRate, float ms);
    void reset() noexcept;
    float process(float x, float cents) noexcept;

    /** The engine's detune: for each of count samples whose shift |cents| is at least 0.001, the left sample
        through `left` at -cents/2 and the right one through `right` at +cents/2, as process() would, in place. */
    static void processPair(PitchShifter& left, PitchShifter& right, float* l, float* r, const float* cents,
                            int count) noexcept;

    std::vector<float> buffer;
    int writeIndex = 0;
    std::array<float, 2> readPos{0.0f, 0.0f};
};

/** The engine's detune: the wet signal's left channel shifted down by half the detune, the right one up by half,
    each through a shifter of 90 ms. */
class Detune
{
public:
    void prepare(double sampleRate)
    {
        left.prepare(sampleRate, 90.0f);
        right.prepare(sampleRate, 90.0f);
    }

    void reset() noexcept
    {
        left.reset();
        right.reset();
    }

    /** count samples of each channel in place, by cents[j] cents; the shifters wait untouched while the shift is
        negligible (below 0.001 cents). */
    void process(float* l, float* r, const float* cents, int count) noexcept
    {
        PitchShifter::processPair(left, right, l, r, cents, count);
    }

    /** One sample pair, in plain scalar code: what process() gives. */
    void processSample(float& l, float& r, float cents) noexcept
    {
        if (!(std::abs(cents) >= 0.001f))
            return;
        l = left.process(l, -0.5f * cents);
        r = right.process(r, 0.5f * cents);
    }

    PitchShifter left, right;
};

} // namespace vorn
