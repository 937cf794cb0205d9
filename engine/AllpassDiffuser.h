#pragma once

#include "engine/LaneMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vorn
{

/** Recirculating delay used for all diffusion: w[n] = x[n] + g*w[n-N], out[n] = w[n-N] - x[n]. */
class AllpassDiffuser
{
public:
    void prepare(double sampleRate, float ms, float coefficient)
    {
        const auto length = std::max(8, juce::roundToInt(static_cast<double>(ms) * sampleRate / 1000.0));
        buffer.assign(static_cast<size_t>(length), 0.0f);
        gain = coefficient;
        index = 0;
    }

    void reset() noexcept
    {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        index = 0;
    }

    float process(float x) noexcept
    {
        float* data = buffer.data();
        const float y = data[index];
        data[index] = x + gain * y;
        if (++index >= static_cast<int>(buffer.size()))
            index = 0;
        return y - x;
    }

    /** process() over count samples (out may be in). A stretch up to the buffer's end holds only samples
        written at least a buffer length ago: within one the samples are independent and go as many at a time
        as F has lanes. */
    template <class F>
    VORN_LANES_INLINE void processRun(const float* in, float* out, int count) noexcept;

    std::vector<float> buffer;
    float gain = 0.5f;
    int index = 0;
};

/** Two diffusers in series, blended with the input by amount. */
inline float diffuse(float x, std::array<AllpassDiffuser, 2>& pair, float amount) noexcept
{
    const float a = pair[0].process(x);
    const float b = pair[1].process(a);
    return x * (1.0f - amount) + b * amount;
}

/** diffuse() over count samples (out may be in), eight samples at a time where `wide` (AVX2) else four;
    scratch holds count samples. */
void diffuseRun(const float* in, float* out, float* scratch, int count, std::array<AllpassDiffuser, 2>& pair,
                float amount, bool wide) noexcept;

template <class F>
inline void AllpassDiffuser::processRun(const float* in, float* out, int count) noexcept
{
    constexpr int kWidth = lanes::kWidth<F>;
    float* data = buffer.data();
    const int n = static_cast<int>(buffer.size());
    const F g = lanes::splat<F>(gain);
    while (count > 0)
    {
        const int run = std::min(count, n - index);
        float* stretch = data + index;
        int i = 0;
        for (; i + kWidth <= run; i += kWidth)
        {
            const F x = lanes::load<F>(in + i);
            const F y = lanes::load<F>(stretch + i);
            lanes::store(stretch + i, x + g * y);
            lanes::store(out + i, y - x);
        }
        for (; i < run; ++i)
        {
            const float x = in[i];
            const float y = stretch[i];
            stretch[i] = x + gain * y;
            out[i] = y - x;
        }
        index = index + run < n ? index + run : 0;
        in += run;
        out += run;
        count -= run;
    }
}

inline void diffuseRun(const float* in, float* out, float* scratch, int count, std::array<AllpassDiffuser, 2>& pair,
                       float amount, bool wide) noexcept
{
    lanes::inLanes(wide,
                   [&](auto* width) VORN_LANE_BODY
                   {
                       using F = lanes::LanesOf<decltype(width)>;
                       constexpr int kWidth = lanes::kWidth<F>;
                       auto& first = pair[0];
                       auto& second = pair[1];
                       const F keep = lanes::splat<F>(1.0f - amount), blend = lanes::splat<F>(amount);
                       const int n0 = static_cast<int>(first.buffer.size());
                       const int n1 = static_cast<int>(second.buffer.size());
                       if (first.index + count <= n0 && second.index + count <= n1)
                       {
                           // Neither buffer wraps within the run (as in all but a few runs): both diffusers and the
                           // blend in one pass, with the same operations sample by sample as the passes below.
                           float* stretch0 = first.buffer.data() + first.index;
                           float* stretch1 = second.buffer.data() + second.index;
                           const F g0 = lanes::splat<F>(first.gain), g1 = lanes::splat<F>(second.gain);
                           int i = 0;
                           for (; i + kWidth <= count; i += kWidth)
                           {
                               const F x = lanes::load<F>(in + i);
                               const F y0 = lanes::load<F>(stretch0 + i);
                               lanes::store(stretch0 + i, x + g0 * y0);
                               const F a = y0 - x;
                               const F y1 = lanes::load<F>(stretch1 + i);
                               lanes::store(stretch1 + i, a + g1 * y1);
                               lanes::store(out + i, x * keep + (y1 - a) * blend);
                           }
                           for (; i < count; ++i)
                           {
                               const float x = in[i];
                               const float y0 = stretch0[i];
                               stretch0[i] = x + first.gain * y0;
                               const float a = y0 - x;
                               const float y1 = stretch1[i];
                               stretch1[i] = a + second.gain * y1;
                               out[i] = x * (1.0f - amount) + (y1 - a) * amount;
                           }
                           first.index = first.index + count < n0 ? first.index + count : 0;
                           second.index = second.index + count < n1 ? second.index + count : 0;
                           return;
                       }
                       first.processRun<F>(in, scratch, count);
                       second.processRun<F>(scratch, scratch, count);
                       int i = 0;
                       for (; i + kWidth <= count; i += kWidth)
                           lanes::store(out + i, lanes::load<F>(in + i) * keep + lanes::load<F>(scratch + i) * blend);
                       for (; i < count; ++i)
                           out[i] = in[i] * (1.0f - amount) + scratch[i] * amount;
                   });
}

} // namespace vorn
