/*
 * Checks the engine's small building blocks against results worked out independently. The exact
 * expectations come from traced numbers: buffer lengths, impulse echoes, samples stored in a
 * wrapped buffer and the closed form of the Hadamard matrix. The block and multi-lane paths of the
 * diffuser are held bit for bit to its one-sample path, fed the same input and carrying their
 * state across runs of uneven length. The fast math functions are swept over a range and held to a
 * worst-case error against the standard library.
 */
#include "engine/AllpassDiffuser.h"
#include "engine/DelayReads.h"
#include "engine/Filters.h"
#include "engine/Hadamard.h"
#include "engine/LaneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

struct DiffuserLengthCase
{
    double sampleRate;
    float ms;
    size_t expected;
};

TEST(EnginePrimitives, DiffuserLengthFollowsMillisecondsWithAFloorOfEight)
{
    const DiffuserLengthCase cases[] = {
        {48000.0, 3.7f, 178},  // 177.6 rounds up
        {48000.0, 0.1f, 8},    // 4.8 is below the floor
        {44100.0, 31.9f, 1407} // 1406.79
    };
    for (const auto& c : cases)
    {
        vorn::AllpassDiffuser diffuser;
        diffuser.prepare(c.sampleRate, c.ms, 0.5f);
        EXPECT_EQ(diffuser.buffer.size(), c.expected) << c.ms << " ms at " << c.sampleRate;
    }
}

TEST(EnginePrimitives, DiffuserImpulseResponseIsMinusOneThenPowersOfTheGainEveryLength)
{
    // w[n] = x[n] + g*w[n-N], out[n] = w[n-N] - x[n]: -1 at once, then 1, g, g^2 ... every N samples.
    const float g = 0.58f;
    vorn::AllpassDiffuser diffuser;
    diffuser.prepare(48000.0, 3.7f, g);
    // 178 samples at 3.7 ms and 48 kHz, so the loop up to 4n inclusive checks echoes 1, g, g² and
    // g³ at samples 178, 356, 534 and 712.
    const int n = static_cast<int>(diffuser.buffer.size());

    float expectedEcho = 1.0f;
    for (int i = 0; i <= 4 * n; ++i)
    {
        const float y = diffuser.process(i == 0 ? 1.0f : 0.0f);
        if (i == 0)
            EXPECT_EQ(y, -1.0f);
        else if (i % n == 0)
        {
            // Compared within a few ulps, since the product built here and the filter's feedback
            // may round differently.
            EXPECT_FLOAT_EQ(y, expectedEcho) << "echo at " << i;
            expectedEcho *= g;
        }
        else
            ASSERT_EQ(y, 0.0f) << "sample " << i;
    }
}

// Lets one table of cases drive all three readers.
enum class ReadKind
{
    linear,
    cubic,
    lagrange
};

float readAt(ReadKind kind, const std::vector<float>& buffer, float position)
{
    switch (kind)
    {
    case ReadKind::linear:
        return vorn::linearRead(buffer, position);
    case ReadKind::cubic:
        return vorn::cubicRead(buffer, position);
    case ReadKind::lagrange:
        return vorn::lagrangeRead(buffer, position);
    }
    return 0.0f;
}

TEST(EnginePrimitives, FractionalReadsWrapAndHitStoredSamplesExactly)
{
    // Eight samples, so every position is taken modulo 8.
    const std::vector<float> buffer{0.3f, -1.7f, 2.25f, 0.01f, -0.6f, 5.5f, -3.0f, 0.125f};

    struct Case
    {
        float position;
        float expected;
    };
    // Whole positions must give the stored sample exactly for every reader: -1 wraps to element 7,
    // 13 to element 5 and -17 to element 7.
    const Case cases[] = {
        {0.0f, 0.3f},  {3.0f, 0.01f}, {7.0f, 0.125f},   {-1.0f, 0.125f}, {8.0f, 0.3f},
        {13.0f, 5.5f}, {-8.0f, 0.3f}, {-17.0f, 0.125f}, {-1.0e-8f, 0.3f} // rounds to exactly 8 after wrapping: element
                                                                         // 0, no fraction
    };
    for (auto kind : {ReadKind::linear, ReadKind::cubic, ReadKind::lagrange})
        for (const auto& c : cases)
            EXPECT_EQ(readAt(kind, buffer, c.position), c.expected)
                << "read " << static_cast<int>(kind) << " at " << c.position;

    // -0.25 lies between elements 7 and 0, three quarters of the way to 0.
    EXPECT_FLOAT_EQ(vorn::linearRead(buffer, -0.25f), 0.125f * 0.25f + 0.3f * 0.75f);
    // Halfway between 2.25 and 0.01, which is 1.13.
    EXPECT_FLOAT_EQ(vorn::linearRead(buffer, 2.5f), (2.25f + 0.01f) * 0.5f);
}

TEST(EnginePrimitives, LagrangeReadReproducesACubic)
{
    // Third-order Lagrange interpolation is exact for any cubic through its four points.
    std::vector<float> cubic(16);
    for (size_t i = 0; i < 16; ++i)
    {
        const auto x = static_cast<float>(i);
        cubic[i] = 0.001f * x * x * x - 0.02f * x * x + 0.1f * x;
    }
    // Positions well away from both ends; 1e-5 allows for float rounding in the cubic and in the
    // reader.
    for (float p : {3.25f, 6.5f, 9.875f})
        EXPECT_NEAR(vorn::lagrangeRead(cubic, p), 0.001f * p * p * p - 0.02f * p * p + 0.1f * p, 1e-5f) << p;
}

TEST(EnginePrimitives, HadamardIsTheScaledSylvesterMatrixAndItsOwnInverse)
{
    const auto unit = vorn::hadamard({1, 0, 0, 0, 0, 0, 0, 0});
    // The first column of H8 scaled by 1/sqrt(8); 0.35355338 is that value as a float, compared
    // exactly.
    for (float v : unit)
        EXPECT_EQ(v, 0.35355338f);

    const std::array<float, 8> x{0.9f, -0.2f, 0.35f, 1.5f, -0.75f, 0.05f, -1.25f, 0.6f};
    const auto y = vorn::hadamard(x);
    double energyIn = 0, energyOut = 0;
    for (size_t i = 0; i < 8; ++i)
    {
        // Element (i, j) of H8 is (-1)^(number of set bits in i AND j).
        double expected = 0;
        for (size_t j = 0; j < 8; ++j)
        {
            int bits = 0;
            // Counts the set bits of i AND j: for row 3, column 5, 3 & 5 = 1 has one bit, so that
            // element is -1.
            for (size_t k = i & j; k != 0; k >>= 1)
                bits += static_cast<int>(k & 1u);
            expected += (bits % 2 == 0 ? 1.0 : -1.0) * x[j];
        }
        EXPECT_NEAR(y[i], expected / std::sqrt(8.0), 1e-6) << "row " << i;
        energyIn += x[i] * x[i];
        energyOut += y[i] * y[i];
    }
    // The 1/sqrt(8) scaling makes the matrix orthonormal, so the sum of squares is kept.
    EXPECT_NEAR(energyOut, energyIn, 1e-5);

    // Symmetric and orthonormal, so applying it twice returns the input.
    const auto back = vorn::hadamard(y);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(back[i], x[i], 1e-6f);
}

TEST(EnginePrimitives, PeakingBiquadLimitsItsControls)
{
    const float sr = 48000.0f;
    struct Case
    {
        const char* what;
        float f, q, gainDb;
        float fRef, qRef;
    };
    // Each case runs an out-of-range control and the value at its limit through fresh filters and
    // demands identical output; at 48 kHz the upper limit is 21600 Hz.
    const Case cases[] = {
        {"q below 0.1 acts as 0.1", 1000.0f, 0.01f, 6.0f, 1000.0f, 0.1f},
        {"centre below 20 Hz acts as 20 Hz", 5.0f, 0.7f, 6.0f, 20.0f, 0.7f},
        {"centre above 0.45 sr acts as 0.45 sr", 30000.0f, 0.7f, -6.0f, 0.45f * sr, 0.7f},
    };
    for (const auto& c : cases)
    {
        vorn::BiquadPeak a, b;
        for (int i = 0; i < 64; ++i)
        {
            const float x = i == 0 ? 1.0f : std::sin(0.3f * static_cast<float>(i));
            ASSERT_EQ(a.process(x, c.f, c.q, c.gainDb, sr), b.process(x, c.fRef, c.qRef, c.gainDb, sr)) << c.what;
        }
    }

    vorn::BiquadPeak flat;
    for (int i = 0; i < 64; ++i)
    {
        // The frequency rises with i, so 0 dB is checked across many frequencies rather than one
        // tone.
        const float x = std::sin(0.05f * static_cast<float>(i * i));
        EXPECT_NEAR(flat.process(x, 1000.0f, 0.7f, 0.0f, sr), x, 1e-5f) << "0 dB passes the input";
    }
}

} // namespace

TEST(EnginePrimitives, ADiffuserRunGivesTheSampleBySampleResult)
{
    // Runs shorter and longer than the buffer, across its end, and of every remainder of four and eight; the pair
    // of diffusers four and eight samples at a time (where the processor has AVX2).
    for (float ms : {0.1f, 3.7f})
        for (bool wide : {false, true})
        {
            // The eight-lane path is tested only where the processor offers it.
            if (wide && !vorn::lanes::eightLanesAvailable())
                continue;
            vorn::AllpassDiffuser run, single;
            run.prepare(48000.0, ms, 0.58f);
            single.prepare(48000.0, ms, 0.58f);
            // The pair's second diffuser is twice as long with its own gain, and both copies of
            // the pair are prepared alike.
            std::array<vorn::AllpassDiffuser, 2> pairRun, pairSingle;
            for (auto* pair : {&pairRun, &pairSingle})
            {
                (*pair)[0].prepare(48000.0, ms, 0.52f);
                (*pair)[1].prepare(48000.0, 2.0f * ms, 0.48f);
            }
            std::vector<float> in(64), out(64), scratch(64);
            float x = 0.3f;
            // These runs add up to 255 samples: many times the 8-sample buffer at 0.1 ms, and
            // across the 178-sample buffer's end once at 3.7 ms; their remainders modulo four
            // cover 0 to 3.
            for (int count : {1, 7, 64, 3, 13, 8, 64, 2, 5, 64, 15, 9})
            {
                for (int i = 0; i < count; ++i)
                    in[static_cast<size_t>(i)] = x = std::sin(3.1f * x + 0.7f);
                // Both diffusers keep their state between calls, so each run continues where the
                // last one stopped, as single.process does sample by sample.
                run.processRun<vorn::lanes::Float4>(in.data(), out.data(), count);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(out[static_cast<size_t>(i)], single.process(in[static_cast<size_t>(i)]))
                        << ms << " ms, run of " << count << ", sample " << i;
                vorn::diffuseRun(in.data(), out.data(), scratch.data(), count, pairRun, 0.7f, wide);
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(out[static_cast<size_t>(i)], vorn::diffuse(in[static_cast<size_t>(i)], pairSingle, 0.7f))
                        << ms << " ms, pair, wide " << wide << ", run of " << count << ", sample " << i;
            }
        }
}

TEST(EnginePrimitives, FastFunctionsStayWithinRoundingOfTheLibrary)
{
    float worstTanh = 0.0f, worstSin = 0.0f, worstExp = 0.0f;
    // About 18900 points from -30 to 30, far past where tanh saturates.
    for (float x = -30.0f; x <= 30.0f; x += 0.00317f)
    {
        const float t = vorn::lanes::fastTanh(x);
        worstTanh = std::max(worstTanh, std::abs(t - std::tanh(x)));
        // fastTanh must never exceed 1 in magnitude, just as std::tanh does not.
        ASSERT_LE(std::abs(t), 1.0f) << x;
        worstSin = std::max(worstSin, std::abs(vorn::lanes::fastSin(x) - std::sin(x)));
    }
    for (float y = 0.0f; y <= 20.0f; y += 0.0013f)
    {
        const float e = vorn::lanes::expOfSmall(y);
        // Relative error, since e^20 is near 4.85e8 and an absolute bound would say nothing there.
        worstExp = std::max(worstExp, std::abs(e - std::exp(y)) / std::exp(y));
    }
    EXPECT_LT(worstTanh, 2.5e-7f);
    // Scaled by about 9.55, so the sine may be off by about 2.87e-6 at the ends of the range.
    EXPECT_LT(worstSin, 3.0e-7f * 30.0f / 3.14f); // the reduction's error grows with the argument
    EXPECT_LT(worstExp, 3.0e-7f);
}
