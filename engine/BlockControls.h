#pragma once

namespace vorn
{

/** What the stages derive from the records alone: the same for a whole block. */
struct BlockControls
{
    float sr = 48000.0f;
    float wanderIncrementA = 0, wanderIncrementB = 0, driftRate = 0;
    float rl = 1, rh = 1, diffusion = 0, softening = 0, density = 0, stereoDepth = 0, headspace = 0, blumlein = 0;
    float tail = 0, dw = 0, lfo = 0, lowCutHz = 0, link = 0, unlinked = 0, detune = 0;
    int predelaySamples = 1, subSamples = 1, taps = 1;
    bool earlyOn = false, tankOn = false;
    float inputDiffusion = 0, decaySeconds = 0, sizeFactor = 0, modRate = 0, outputDiffusion = 0;
    float stereoAmount = 0, sizeNorm = 0, delayMix = 0;
};

} // namespace vorn
