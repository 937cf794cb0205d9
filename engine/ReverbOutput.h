#pragma once

#include "engine/AllpassDiffuser.h"
#include "engine/BlockControls.h"
#include "engine/Filters.h"

#include <array>
#include <utility>

namespace vorn
{

/** The tank's output on its way to the stereo stages: bass narrowing (the lows towards mono), output diffusion and
    softening (a share of a 6.2 kHz low-pass, as much as the character preset asks). */
class ReverbOutput
{
public:
    using StereoPair = std::pair<float, float>;

    /** Sizes the diffusers for the rate (the only allocation), then resets. */
    void prepare(double sampleRate);
    void reset() noexcept;

    /** count samples of each channel in place; scratch holds count samples. Eight lanes wide where `wide`, else four.
     */
    void process(float* left, float* right, float* scratch, int count, const BlockControls& controls,
                 bool wide) noexcept;

    /** One sample pair, in plain scalar code: what process() gives. */
    StereoPair processSample(float left, float right, const BlockControls& controls) noexcept;

private:
    float c200 = 0.0f, lp6200 = 0.0f;
    OnePoleLP narrowL, narrowR, softenL, softenR;
    std::array<AllpassDiffuser, 2> diffuserL, diffuserR;
};

} // namespace vorn
