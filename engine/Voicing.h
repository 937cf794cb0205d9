#pragma once

// The unit's voicing: the constants of the signal flow's stages, shared by the chunked engine and its plain
// reference (processSample), and the few small functions both build on.
#include "engine/Filters.h"
#include "engine/LaneMath.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace vorn::voicing
{

// Modulation: every modulation rate wanders slowly (two sines), and the drift oscillators behind detune and the
// stereo stages follow the wander. The circuit's trim moves both rates from unit to unit.
constexpr float kFirstSine = 0.6f, kSecondSine = 0.4f; // each oscillator: 0.6 sin(a) + 0.4 sin(b)
constexpr float kWanderHz = 0.013f, kWanderHzPerTrim = 0.02f;
constexpr float kWanderSecondSine = 0.37f; // the second sine's share of the first's rate
constexpr float kWanderDepth = 0.05f;      // the wander moves rates by up to 5 %
constexpr float kDriftHz = 0.025f, kDriftHzPerTrim = 0.05f;
constexpr float kDriftSecondSine = 1.373f;
constexpr float kLfoWhenZeroHz = 0.12f; // a record with no LFO rate (never the parameter's) runs at this
constexpr float kTankModHz = 0.05f, kTankModTrimOffset = 0.7f;

// Diffusion: the allpass amounts grow with the character preset's diffusion and density.
constexpr float kInputDiffusion = 0.48f, kInputDiffusionPerDensity = 0.16f;
constexpr float kOutputDiffusion = 0.36f, kOutputDiffusionPerDensity = 0.18f;

// Tank: its lines scale with the size, and sizes below 45 keep the lines of size 45.
constexpr float kSmallestTankSize = 45.0f;
constexpr float kSizeFactor = 0.75f, kSizeFactorRange = 0.75f;

// Stereo stages: the depth grows with diffusion.
constexpr float kStereoAmount = 0.72f, kStereoAmountPerDiffusion = 0.28f;

// Levels below this switch a stage off (the tank's tail, the early reflections).
constexpr float kOffBelow = 0.0001f;

// Detune: the parameter reaches +-1.5 cents, the shifters are voiced for +-1.2; the depth follows the input level
// as far as "inputLink" says.
constexpr float kDetuneLimitCents = 1.2f;
constexpr float kDetuneDepth = 0.28f, kDetuneDepthPerLevel = 0.45f;

// Input analysis: peak followers of three bands (instant attack, slow release), their mean scaled to a level 0..1.
constexpr float kBandRelease = 0.9995f, kBandFollow = 0.004f;
constexpr float kLevelScale = 5.0f;

// Ducking: the wet signal dips under loud input and rises a little above unity at rest.
constexpr float kDuckFromSignal = 0.72f, kDuckFromLevel = 0.12f;
constexpr float kDuckRest = 1.055f, kDuckRange = 0.145f, kDuckKnee = 0.075f;

// Noise floor: a faint hiss under the tail, a little louder under programme, slightly wider than mono.
constexpr float kNoiseFloor = 2.8e-6f, kNoiseUnderProgramme = 5.5e-6f, kNoiseFollowDuck = 7.5f;
constexpr float kNoiseSide = 0.42f, kNoiseRightTrim = 1.04f;

// The echoes' send into the tank ("Delay -> Reverb").
constexpr float kDelaySend = 0.35f;

// Reverb output: how far the lows move to mono, and how much of the softening low-pass is mixed in.
constexpr float kBassNarrowing = 0.85f;
constexpr float kSoftening = 0.18f;

// The output's soft limit starts here.
constexpr float kOutputKnee = 0.985f;

inline float clamp01(float x) noexcept
{
    return juce::jlimit(0.0f, 1.0f, x);
}

/** Advances an oscillator phase and keeps it within one turn. */
inline void advancePhase(float& phase, float increment) noexcept
{
    phase = phase + increment;
    if (phase > kTwoPi)
        phase = phase - kTwoPi;
}

inline float softLimitOutput(float out) noexcept
{
    constexpr float s = 1.0f - kOutputKnee;
    if (out > kOutputKnee)
        out = kOutputKnee + s * std::tanh((out - kOutputKnee) / s);
    if (out < -kOutputKnee)
        out = -kOutputKnee + s * std::tanh((out + kOutputKnee) / s);
    return out;
}

/** Wander and drift alike: two sines of unrelated rates, the first the stronger, of the phases a and b; in any
    number of lanes, a plain float being one. */
template <class F>
VORN_LANES_INLINE F oscillatorPair(F a, F b) noexcept
{
    return lanes::splat<F>(kFirstSine) * lanes::fastSin(a) + lanes::splat<F>(kSecondSine) * lanes::fastSin(b);
}

} // namespace vorn::voicing
