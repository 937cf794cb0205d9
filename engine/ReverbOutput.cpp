/*
 * Takes the tank's stereo output through three stages in a fixed order: bass narrowing, output
 * diffusion, then softening. Bass narrowing pulls each channel's 200 Hz one-pole low band towards
 * the average of both channels. Output diffusion runs each channel through its own pair of allpass
 * diffusers. Softening blends in a 6.2 kHz low-pass by kSoftening times the preset's softening.
 * prepare() must run before process() or processSample(), which share the same filter and diffuser
 * state.
 */
#include "engine/ReverbOutput.h"

#include "engine/Voicing.h"

namespace vorn
{

using namespace voicing;

void ReverbOutput::prepare(double sampleRate)
{
    const auto sr = static_cast<float>(sampleRate);
    c200 = onePoleCoefficient(200.0f, sr);
    lp6200 = onePoleCoefficient(6200.0f, sr);
    // The left and right diffusers get different first arguments, so the two channels are not
    // diffused identically.
    diffuserL[0].prepare(sampleRate, 13.3f, 0.52f);
    diffuserL[1].prepare(sampleRate, 29.7f, 0.48f);
    diffuserR[0].prepare(sampleRate, 15.1f, 0.52f);
    diffuserR[1].prepare(sampleRate, 31.9f, 0.48f);
    reset();
}

void ReverbOutput::reset() noexcept
{
    for (auto* pair : {&diffuserL, &diffuserR})
        for (auto& diffuser : *pair)
            diffuser.reset();
    for (auto* lp : {&narrowL, &narrowR, &softenL, &softenR})
        lp->reset();
}

void ReverbOutput::process(float* left, float* right, float* scratch, int count, const BlockControls& k,
                           bool wide) noexcept
{
    // Bass narrowing: the lows move towards mono.
    auto lowL = narrowL, lowR = narrowR;
    // The filters are copied into locals and written back after the loop, so their state carries
    // from one chunk to the next.
    for (int j = 0; j < count; ++j)
    {
        const float bankOutL = left[j], bankOutR = right[j];
        const float gL = lowL.processWith(bankOutL, c200);
        const float gR = lowR.processWith(bankOutR, c200);
        const float lowMid = (gL + gR) * 0.5f;
        // Example: gL = 0.4 and gR = 0 give lowMid = 0.2, so left moves by -0.2 × kBassNarrowing
        // and right by +0.2 × kBassNarrowing.
        left[j] = bankOutL + kBassNarrowing * (lowMid - gL);
        right[j] = bankOutR + kBassNarrowing * (lowMid - gR);
    }
    narrowL = lowL;
    narrowR = lowR;

    // Output diffusion.
    diffuseRun(left, left, scratch, count, diffuserL, k.outputDiffusion, wide);
    // Both channels use the same scratch buffer, which is safe because the left run finishes
    // before the right one starts.
    diffuseRun(right, right, scratch, count, diffuserR, k.outputDiffusion, wide);

    // Softening.
    const float s = k.softening;
    auto softL = softenL, softR = softenR;
    for (int j = 0; j < count; ++j)
    {
        const float l2 = left[j], r2 = right[j];
        // The two weights sum to 1, so with s = 0 the sample passes through unchanged.
        left[j] = l2 * (1.0f - kSoftening * s) + kSoftening * s * softL.processWith(l2, lp6200);
        right[j] = r2 * (1.0f - kSoftening * s) + kSoftening * s * softR.processWith(r2, lp6200);
    }
    softenL = softL;
    softenR = softR;
}

ReverbOutput::StereoPair ReverbOutput::processSample(float l, float r, const BlockControls& k) noexcept
{
    // Bass narrowing.
    const float gL = narrowL.processWith(l, c200);
    const float gR = narrowR.processWith(r, c200);
    const float lowMid = (gL + gR) * 0.5f;
    l = l + kBassNarrowing * (lowMid - gL);
    r = r + kBassNarrowing * (lowMid - gR);

    // Output diffusion.
    l = diffuse(l, diffuserL, k.outputDiffusion);
    r = diffuse(r, diffuserR, k.outputDiffusion);

    // Softening.
    const float s = k.softening;
    l = l * (1.0f - kSoftening * s) + kSoftening * s * softenL.processWith(l, lp6200);
    r = r * (1.0f - kSoftening * s) + kSoftening * s * softenR.processWith(r, lp6200);
    return {l, r};
}

} // namespace vorn
