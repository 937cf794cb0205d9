#pragma once

#include "engine/AllpassDiffuser.h"
#include "engine/BlockControls.h"
#include "engine/Chunk.h"
#include "engine/DelayReads.h"
#include "engine/EngineRecords.h"
#include "engine/Filters.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace vorn
{

/** The front of the signal flow and the tank's input: modulation (the wander of every rate and the drift oscillators),
    input analysis (the level), input high-pass, predelay and sub tap, the tank input's band limiter, ducking and the
    noise floor, then the input diffusers. The recursions of all of them run in one loop over the chunk, where their
    chains overlap instead of each waiting on its own. */
class Front
{
public:
    /** What the front gives the later stages for one sample. */
    struct Sample
    {
        float mono = 0, level = 0, wander = 0, drift = 0, cents = 0, x0 = 0, sub = 0, duck = 0, noiseL = 0, noiseR = 0;
    };

    /** The tank's input after the diffusers, left and right. */
    struct TankInput
    {
        float left, right;
    };

    /** Sizes the predelay line and the diffusers for the rate (the only allocation), then resets. */
    void prepare(double sampleRate);
    void reset() noexcept;

    /** The front for count samples of chunk.inL/inR: mono, wander, drift, level, cents, x0, sub, bandLimited (unless
        the echoes feed the tank), duck, duckEnvelope and noiseL/R. Eight lanes wide where `wideLanes`, else four. */
    void process(int count, const BlockControls& controls, const Advanced& advanced, Chunk& chunk,
                 bool wideLanes) noexcept;

    /** The tank's input for count samples (tankInL/R): band-limited with the previous sample's echoes where they feed
        the reverb (sendBefore for the first), then diffused. */
    void tankInput(int count, const BlockControls& controls, const Advanced& advanced, float sendBefore, Chunk& chunk,
                   bool wideLanes) noexcept;

    /** One sample of the front, in plain scalar code: what process() gives. */
    Sample processSample(float inL, float inR, const BlockControls& controls, const Advanced& advanced) noexcept;

    /** One sample of the tank's input, the echoes' send included: what tankInput() gives. */
    TankInput tankInputOfSample(float send, const Sample& front, float inputDiffusion) noexcept;

    /** The tank's input band limiter: 30 Hz high-pass, then two 13 kHz low-passes. */
    float bandlimit(float x) noexcept;

    /** Reads the predelay line delaySamples behind its write index, then writes h and advances. */
    float advancePredelay(float h, int delaySamples) noexcept
    {
        return advanceLine(predelayLine.data(), predelayLength(), predelayWrite, h, delaySamples);
    }

    /** advancePredelay on any line of n samples with its write index. */
    static float advanceLine(float* line, int n, int& write, float h, int delaySamples) noexcept
    {
        // Delays longer than the line (out-of-range controls) read its oldest sample.
        const int d = std::min(delaySamples, n);
        const float x0 = line[indexBehind(write, d, n)];
        line[write] = h;
        if (++write >= n)
            write = 0;
        return x0;
    }

    const float* predelay() const noexcept { return predelayLine.data(); }
    int predelayLength() const noexcept { return static_cast<int>(predelayLine.size()); }
    /** The predelay line's write index: the place of the next sample, after the newest. */
    int predelayPosition() const noexcept { return predelayWrite; }

    /** The ducking gain: 1.055 at rest, down towards 0.91 under loud input. */
    float duckingGain() const noexcept { return duckGain; }

private:
    void inputs(int count, Chunk& chunk) noexcept;
    void recursions(int count, const BlockControls& controls, const Advanced& advanced, Chunk& chunk) noexcept;
    void outputs(int count, const BlockControls& controls, Chunk& chunk) noexcept;
    float bandlimitWith(OnePoleHP& hp, OnePoleLP& lp1, OnePoleLP& lp2, float x) const noexcept;

    // The fixed filters' coefficients and the ducking's time constants.
    float lp300 = 0, lp3000 = 0, lp7600 = 0, hp30 = 0, lp13000 = 0;
    float duckAttack = 0, duckRelease = 0, gainFall = 0, gainRise = 0;

    std::array<float, 2> wanderPhase{0.0f, 1.7f};
    std::array<float, 2> driftPhase{0.0f, 1.7f};
    OnePoleLP analysisLow, analysisMid;
    std::array<float, 3> bandEnv{};
    OnePoleHP inputHighPass;
    FollowingCoefficient inputHighPassCoefficient;
    std::vector<float> predelayLine; // also read by the early reflections
    int predelayWrite = 0;
    OnePoleHP limiterHp;
    OnePoleLP limiterLp1, limiterLp2;
    float duckEnv = 0.0f, duckGain = 1.0f;
    juce::uint32 noiseSeed = 2654435769u;
    OnePoleLP noiseLpL, noiseLpR;
    std::array<AllpassDiffuser, 2> inDiffL, inDiffR;
};

} // namespace vorn
