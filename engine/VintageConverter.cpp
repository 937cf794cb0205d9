#include "engine/VintageConverter.h"

#include "engine/Filters.h"
#include "engine/LaneMath.h"
#include "engine/Random.h"

#include <cmath>

#include <memory>

namespace vorn
{

using namespace lanes;

namespace
{
/** The converter's output for the 16-bit step k: q = k/32768 with its slight curve, q + 1.0681152e-5 sin(22 q). */
float shapedStep(float k) noexcept
{
    const float q = k / 32768.0f;
    return q + 1.0681152e-5f * std::sin(22.0f * q);
}

/** The shaped steps of the two full scales either side of zero, worked out once with the very same operations:
    a sample then costs a table read instead of a sine. Louder (or non-finite) values are worked out as they come. */
class ShapedSteps
{
public:
    static constexpr int kSteps = 2 * 32768;

    ShapedSteps() : values(std::make_unique<float[]>(2 * kSteps))
    {
        for (int k = -kSteps; k < kSteps; ++k)
            values[static_cast<size_t>(k + kSteps)] = shapedStep(static_cast<float>(k));
    }

    /** shapedStep(floor(scaled)), for scaled = x * 32768. */
    float operator()(float scaled) const noexcept
    {
        if (scaled >= -static_cast<float>(kSteps) && scaled < static_cast<float>(kSteps))
        {
            // Truncation towards zero, one step down for negative values that are not whole: the floor.
            int k = static_cast<int>(scaled);
            k -= static_cast<float>(k) > scaled ? 1 : 0;
            return values[static_cast<size_t>(k + kSteps)];
        }
        return shapedStep(std::floor(scaled));
    }

    /** operator() of four values. */
    Float4 operator()(Float4 scaled) const noexcept
    {
        const Float4 limit = splat<Float4>(static_cast<float>(kSteps));
        if (allLanes((scaled >= -limit) & (scaled < limit)))
        {
            // The floor as above, the comparison's all-ones (-1) taking the step down.
            const Int4 truncated = __builtin_convertvector(scaled, Int4);
            const Int4 k = truncated + (__builtin_convertvector(truncated, Float4) > scaled) + splatInt<Float4>(kSteps);
            return Float4{values[static_cast<size_t>(k[0])], values[static_cast<size_t>(k[1])],
                          values[static_cast<size_t>(k[2])], values[static_cast<size_t>(k[3])]};
        }
        Float4 out;
        for (int lane = 0; lane < 4; ++lane)
            out[lane] = (*this)(scaled[lane]);
        return out;
    }

private:
    std::unique_ptr<float[]> values;
};

const ShapedSteps& shapedSteps()
{
    static const ShapedSteps steps; // built on the first prepare, shared by every engine
    return steps;
}
} // namespace

void VintageConverter::prepare(double sampleRate)
{
    coefficient = 1.0f - onePoleCoefficient(13500.0f, static_cast<float>(sampleRate));
    shapedSteps();
    reset();
}

void VintageConverter::reset() noexcept
{
    lowPassL = {};
    lowPassR = {};
}

std::pair<float, float> VintageConverter::processSample(float l, float r) noexcept
{
    // Four one-pole low-passes in series per channel, then 16-bit truncation with its curve and the dither, left
    // then right.
    for (size_t s = 0; s < 4; ++s)
    {
        lowPassL[s] = lowPassL[s] + coefficient * (l - lowPassL[s]);
        l = lowPassL[s];
        lowPassR[s] = lowPassR[s] + coefficient * (r - lowPassR[s]);
        r = lowPassR[s];
    }
    const auto& steps = shapedSteps();
    const float ditherL = 3.5e-5f * nextRandom(seed);
    const float ditherR = 3.5e-5f * nextRandom(seed);
    return {steps(l * 32768.0f) + ditherL, steps(r * 32768.0f) + ditherR};
}

void VintageConverter::process(float* left, float* right, int count) noexcept
{
    // Four one-pole low-passes in series, the two channels in two lanes, sample by sample; then, four samples at a
    // time, 16-bit truncation (towards minus infinity) with a slight curve, and about 1.15 steps of white dither
    // from a generator that runs on for the engine's whole life, left then right.
    const auto& steps = shapedSteps();
    const Float4 c = splat<Float4>(coefficient);
    Float4 z[4];
    for (size_t s = 0; s < 4; ++s)
        z[s] = Float4{lowPassL[s], lowPassR[s], 0.0f, 0.0f};
    for (int j = 0; j < count; ++j)
    {
        Float4 x = Float4{left[j], right[j], 0.0f, 0.0f};
        for (auto& stage : z)
        {
            stage = stage + c * (x - stage);
            x = stage;
        }
        left[j] = x[0];
        right[j] = x[1];
    }
    for (size_t s = 0; s < 4; ++s)
    {
        lowPassL[s] = z[s][0];
        lowPassR[s] = z[s][1];
    }

    auto state = seed; // in a register for the loop
    int j = 0;
    for (; j + 4 <= count; j += 4)
    {
        const auto [ditherL, ditherR] = nextRandomPairs(state);
        store(left + j, steps(load<Float4>(left + j) * splat<Float4>(32768.0f)) + splat<Float4>(3.5e-5f) * ditherL);
        store(right + j, steps(load<Float4>(right + j) * splat<Float4>(32768.0f)) + splat<Float4>(3.5e-5f) * ditherR);
    }
    for (; j < count; ++j)
    {
        const float ditherL = 3.5e-5f * nextRandom(state);
        const float ditherR = 3.5e-5f * nextRandom(state);
        left[j] = steps(left[j] * 32768.0f) + ditherL;
        right[j] = steps(right[j] * 32768.0f) + ditherR;
    }
    seed = state;
}

} // namespace vorn
