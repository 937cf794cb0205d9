#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn
{

inline constexpr float kTwoPi = juce::MathConstants<float>::twoPi;

/** exp(-2*pi*fc/sampleRate), the coefficient of every one-pole filter of the engine. */
inline float onePoleCoefficient(float cutoffHz, float sampleRate) noexcept
{
    return std::exp(-kTwoPi * cutoffHz / sampleRate);
}

/** One-pole low-pass; processWith takes a coefficient computed beforehand by onePoleCoefficient. */
class OnePoleLP
{
public:
    float process(float x, float cutoffHz, float sampleRate) noexcept
    {
        return processWith(x, onePoleCoefficient(cutoffHz, sampleRate));
    }

    float processWith(float x, float c) noexcept
    {
        z = z + (1.0f - c) * (x - z);
        return z;
    }

    void reset() noexcept { z = 0.0f; }

    float z = 0.0f;
};

/** One-pole high-pass; processWith takes a coefficient computed beforehand by onePoleCoefficient. */
class OnePoleHP
{
public:
    float process(float x, float cutoffHz, float sampleRate) noexcept
    {
        return processWith(x, onePoleCoefficient(cutoffHz, sampleRate));
    }

    float processWith(float x, float c) noexcept
    {
        y = c * (y + x - x1);
        x1 = x;
        return y;
    }

    void reset() noexcept { x1 = y = 0.0f; }

    float x1 = 0.0f;
    float y = 0.0f;
};

/** Peaking equaliser (Audio EQ Cookbook), direct form I, coefficients computed on every call. */
class BiquadPeak
{
public:
    float process(float x, float centreHz, float q, float gainDb, float sampleRate) noexcept
    {
        const float a = std::pow(10.0f, gainDb / 40.0f);
        const float w0 = centreHz < 20.0f ? kTwoPi * 20.0f / sampleRate
                                          : kTwoPi * std::min(centreHz, 0.45f * sampleRate) / sampleRate;
        const float alpha = std::sin(w0) / (2.0f * std::max(q, 0.1f));
        const float a0 = 1.0f + alpha / a;
        const float b0 = (1.0f + alpha * a) / a0;
        const float b1 = -2.0f * std::cos(w0) / a0;
        const float b2 = (1.0f - alpha * a) / a0;
        const float a1 = b1;
        const float a2 = (1.0f - alpha / a) / a0;
        const float out = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = out;
        return out;
    }

    void reset() noexcept { x1 = x2 = y1 = y2 = 0.0f; }

    float x1 = 0.0f;
    float x2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
};

/** A one-pole coefficient for a cutoff that follows a control, recomputed only when the cutoff changes. */
struct FollowingCoefficient
{
    float get(float cutoffHz, float sampleRate) noexcept
    {
        if (cutoffHz != cutoff)
        {
            cutoff = cutoffHz;
            value = onePoleCoefficient(cutoffHz, sampleRate);
        }
        return value;
    }

    float cutoff = std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;
};

} // namespace vorn
