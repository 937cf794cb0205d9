#pragma once

#include "engine/AllpassDiffuser.h"
#include "engine/Filters.h"

#include <array>
#include <utility>
#include <vector>

namespace vorn
{

/** The stereo stages of the wet signal, in turn: stereo depth (a mid/side rotation with cross-channel reflections and
    the high side), the psycho-Blumlein stage inside it (a decorrelated, band-limited side), and headspace
    (room-size dependent delayed, filtered side components); each saturates the side against the mid. */
class StereoStages
{
public:
    using StereoPair = std::pair<float, float>;

    /** The most samples a chunk holds. */
    static constexpr int kLongestChunk = 64;

    /** What the stages make of their amounts (clamped), the same for a whole block. */
    struct Controls
    {
        float dep = 0, blumlein = 0, depthLowPass = 0, depthGain = 1, headspace = 0;
        int depthTapA = 0, depthTapB = 0, headShort = 1, headLong = 0;
    };

    /** Sizes the lines and diffusers for the rate (the only allocation), then resets. */
    void prepare(double sampleRate);
    void reset() noexcept;

    /** The block's controls from the stereo amount, the Blumlein blend, the headspace and the normalised size;
        the same amounts as last time keep them. */
    void prepareBlock(float amount, float blend, float headspace, float sizeNorm) noexcept;

    /** count samples (at most kLongestChunk) of the reverb in place; drift holds the drift oscillators' values,
        which move the rotation and the Blumlein sine. Eight lanes wide where `wide` (AVX2), else four. */
    void process(float* left, float* right, const float* drift, int count, bool wide) noexcept;

    /** One sample, in plain scalar code: what process() gives. */
    StereoPair processSample(float left, float right, float drift) noexcept;

    // Each stage on its own for one sample, with controls worked out from the amounts given, for measuring it.
    StereoPair stereoDepth(float l, float r, float amount, float blend, float lfo) noexcept;
    StereoPair psychoBlumlein(float mid, float side, float amount, float lfo) noexcept;
    StereoPair headspace(float l, float r, float amount, float sizeNorm) noexcept;

private:
    struct DepthState
    {
        int write = 0;
        OnePoleLP lpA, lpB;
        OnePoleHP hpL, hpR;
    };

    struct BlumleinState
    {
        OnePoleLP lp760, lp6200;
        OnePoleHP hp1700;
    };

    struct HeadspaceState
    {
        int write = 0;
        OnePoleLP lpA, lpB;
        OnePoleHP hpA, hpB, hpL, hpR;
    };

    /** A chunk's values between the stages' passes. */
    struct Scratch
    {
        /** One value per sample of the chunk, indexed by the sample's place in it. */
        struct Samples
        {
            float& operator[](int i) noexcept { return values[i]; }
            float operator[](int i) const noexcept { return values[i]; }
            float* data() noexcept { return values; }

            alignas(32) float values[kLongestChunk]{};
        };
        Samples cosAngle, sinAngle, blumleinSin, mid, side;
        Samples blumleinIn, diffusedA, diffusedB, blumleinBand, scratch;
        Samples tapA, tapB, tapC, tapD, lowA, lowB, highL, highR;
    };

    Controls controlsFor(float amount, float blend, float headspace, float sizeNorm) noexcept;

    // The stages' sample forms, with their controls and the sines worked out beforehand.
    StereoPair depthMidSide(DepthState& state, float l, float r, const Controls& s, float cosAngle,
                            float sinAngle) noexcept;
    StereoPair blumleinOfSample(float mid, float side, const Controls& s, float sine) noexcept;
    float blumleinBand(BlumleinState& state, float diffusedA, float diffusedB) const noexcept;
    StereoPair headspaceMidSide(HeadspaceState& state, float l, float r, const Controls& s) noexcept;
    StereoPair headspaceOfSample(float l, float r, const Controls& s) noexcept;

    // The stages' chunk forms: the lines and filters sample by sample (or a run at a time where the taps allow),
    // the rest several samples at a time.
    void depthOfChunk(const float* left, const float* right, int count, const Controls& s) noexcept;
    void blumleinOfChunk(int count, const Controls& s) noexcept;
    void headspaceOfChunk(const float* left, const float* right, int count, const Controls& s) noexcept;

    double sampleRate = 48000.0;
    bool wideLanes = false;
    float hp2200 = 0, lp760 = 0, hp1700 = 0, lp6200 = 0, lp2600 = 0, hp5200 = 0; // the stages' fixed filters
    FollowingCoefficient depthLpCoefficient;

    Controls controls;
    std::array<float, 4> amounts{}; // what controls were worked out from (none yet, while prepared is false)
    bool prepared = false;

    std::vector<float> depthLineL, depthLineR;
    DepthState depthState;
    std::array<AllpassDiffuser, 2> blumleinDiffA, blumleinDiffB;
    BlumleinState blumleinFilters;
    std::vector<float> headLineL, headLineR;
    HeadspaceState headState;
    Scratch scratch;
};

} // namespace vorn
