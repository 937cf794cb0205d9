// The chunked engine against its plain reference (processSample): bit for bit, whatever the block sizes, the
// controls, the modes, routings and sample rate, four lanes wide and eight. A mismatch names the first stage where
// the two part.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

namespace
{
using vorn::Advanced;
using vorn::CircuitDna;
using vorn::Parameters;
using vorn::VornDsp;
using vorn::test::preparedEngine;
using vorn::test::TestNoise;
using Trace = VornDsp::StageTrace;

/** Random controls anywhere in their parameters' ranges, with the stages' on/off edges and choices drawn often. */
class RandomControls
{
public:
    // A fixed seed makes each rate's sequence of draws the same on every run, so the controls of a
    // failing block can be reproduced.
    explicit RandomControls(std::uint32_t seed) : random(seed) {}

    // Draws new controls for one block. The draws come in a fixed order from one generator, so
    // adding or reordering a draw shifts every later value for the same seed. lfoTrim is the only
    // CircuitDna field set here; the others keep what they were given before the loop.
    void draw(Parameters& p, Advanced& a, CircuitDna& dna)
    {
        p.decay = in("decay");
        p.predelay = in("predelay");
        p.size = in("size");
        p.dryWet = in("dryWet");
        p.preset = whole(0, 3);
        a.lfoRate = in("lfoRate");
        // An exact zero is drawn a fifth of the time, because a continuous draw would almost never
        // land on zero and the stage's off edge would go untested.
        a.detune = chance(0.2) ? 0.0f : in("detune");
        a.inputLink = in("inputLink");
        a.modDepth = in("modDepth");
        a.reverbTail = chance(0.1) ? 0.0f : in("reverbTail");
        a.earlyLevel = chance(0.2) ? 0.0f : in("earlyLevel");
        a.subDelay = in("subDelay");
        a.subLevel = in("subLevel");
        a.k1 = in("k1");
        a.k2 = in("k2");
        a.t1 = in("t1");
        a.t2 = in("t2");
        a.effectMode = whole(0, 4);
        // Half the blocks get -1 instead of a value from the table's range.
        a.lowCut = chance(0.5) ? -1.0f : in("lowCut");
        a.rtLow = in("rtLow");
        a.rtHigh = in("rtHigh");
        a.outputGain = in("outputGain");
        // modTaps is 1 four times in five, otherwise 2 or 3.
        a.modTaps = chance(0.2) ? whole(2, 3) : 1;
        a.vintageConv = chance(0.5);
        a.delaySync = chance(0.3);
        a.hostBpm = static_cast<float>(whole(60, 180));
        a.delayMix = in("delayMix");
        a.pingPong = chance(0.5);
        a.routing = whole(0, 2);
        dna.lfoTrim = uniform(0.0f, 1.0f);
    }

    // This is public because the test also draws block lengths with it. Both bounds are inclusive,
    // and it shares the generator with draw(), so each length drawn also moves the next block's
    // controls.
    int whole(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

private:
    float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random); }

    // Finds the parameter's row by its id and draws uniformly between that row's minimum and
    // maximum.
    float in(const char* id)
    {
        const auto& row = vorn::kParameterTable[vorn::parameterIndex(id)];
        return uniform(row.minimum, row.maximum);
    }

    std::mt19937 random;
};

/** The first stage at which two traced samples differ (bit for bit), or null where they agree. */
const char* firstDifferentStage(const Trace::Sample& a, const Trace::Sample& b)
{
    // memcmp compares raw bits. So -0.0 and 0.0 count as different, and two NaNs with identical
    // bits count as equal; float == would judge both cases the other way.
    const auto same = [](const float* x, const float* y, size_t n)
    { return std::memcmp(x, y, n * sizeof(float)) == 0; };
    // Stages are checked in signal order, so the name returned is the earliest stage that differs.
    // The front holds eight floats; each later stage holds a left and right pair.
    if (!same(a.front, b.front, 8))
        return "the front (modulation, input analysis, predelay, ducking, noise)";
    if (!same(a.early, b.early, 2))
        return "the early reflections";
    if (!same(a.echo, b.echo, 2))
        return "the echoes";
    if (!same(a.tankIn, b.tankIn, 2))
        return "the tank input";
    if (!same(a.tank, b.tank, 2))
        return "the tank";
    if (!same(a.reverb, b.reverb, 2))
        return "the output stages (narrowing, diffusion, softening, detune, stereo stages)";
    if (!same(a.out, b.out, 2))
        return "the mix, converter and limit";
    return nullptr;
}

TEST(EngineReference, TheChunkedEngineIsThePlainReferenceBitForBit)
{
    // The index r also seeds the controls and the noise, so each rate gets its own reproducible
    // stream.
    const double rates[] = {22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    for (bool wide : {false, true})
    {
        if (wide && !VornDsp::wideLanesAvailable())
            continue; // eight lanes only where the processor has AVX2
        for (size_t r = 0; r < std::size(rates); ++r)
        {
            const double rate = rates[r];
            // Both engines are prepared alike. One runs whole blocks through process(); the other
            // runs sample by sample through processSample().
            auto chunked = preparedEngine(rate);
            auto reference = preparedEngine(rate);
            chunked->useWideLanes(wide);
            reference->useWideLanes(wide);
            RandomControls controls(static_cast<std::uint32_t>(1000 + r));
            TestNoise noise(static_cast<std::uint32_t>(77 + r));

            // Blocks of 1 to 512 samples, new controls for each; long enough for the tank, the echoes and the
            // shifters to feed back.
            constexpr int kBlocks = 40, kMostSamples = kBlocks * 512;
            // 40 × 512 = 20480 covers the most samples the loop can add to either trace.
            Trace fast, plain;
            fast.samples.reserve(kMostSamples);
            plain.samples.reserve(kMostSamples);
            chunked->attachTrace(&fast);
            reference->attachTrace(&plain);
            Parameters parameters;
            Advanced advanced;
            CircuitDna dna = vorn::deriveDna("7F2C91A0");
            for (int block = 0; block < kBlocks; ++block)
            {
                controls.draw(parameters, advanced, dna);
                // Blocks 0, 8, 16, … are a single sample long, so one-sample blocks always occur.
                // Other blocks are 1 to 512 samples.
                const int length = block % 8 == 0 ? 1 : controls.whole(1, 512);
                juce::AudioBuffer<float> buffer(2, length);
                for (int i = 0; i < length; ++i)
                {
                    buffer.setSample(0, i, noise.next());
                    buffer.setSample(1, i, noise.next());
                }
                // process() overwrites the buffer in place, so the untouched input is kept here
                // for the reference.
                const auto input = buffer;
                chunked->process(buffer, parameters, advanced, dna);
                // The reference takes the preset record directly, found from the same index the
                // chunked engine was given.
                const auto& preset = vorn::presetForIndex(parameters.preset);
                for (int i = 0; i < length; ++i)
                    reference->processSample(input.getSample(0, i), input.getSample(1, i), parameters, preset, dna,
                                             advanced);

                // If the traces grew by different counts, the index range below would pair
                // unrelated samples.
                ASSERT_EQ(fast.samples.size(), plain.samples.size());
                // Only this block's samples are compared, which are the last length entries. For
                // example, length 37 with 500 traced gives indices 463 to 499.
                for (size_t i = fast.samples.size() - static_cast<size_t>(length); i < fast.samples.size(); ++i)
                {
                    const char* stage = firstDifferentStage(fast.samples[i], plain.samples[i]);
                    ASSERT_EQ(stage, nullptr)
                        << stage << " differs at " << rate << " Hz, " << (wide ? "eight" : "four") << " lanes, block "
                        << block << " of " << length << " samples, sample " << i << " (effect mode "
                        << advanced.effectMode << ", routing " << advanced.routing << ", preset " << parameters.preset
                        << ", taps " << advanced.modTaps << ")";
                }
                // Sample i of a block of length L sits at size − (L − i); for L 4 and i 0 that is
                // size − 4. This also checks the written buffer against the reference's traced
                // output.
                for (int i = 0; i < length; ++i)
                {
                    const auto& traced = plain.samples[plain.samples.size() - static_cast<size_t>(length - i)];
                    ASSERT_EQ(buffer.getSample(0, i), traced.out[0]);
                    ASSERT_EQ(buffer.getSample(1, i), traced.out[1]);
                }
            }
        }
    }
}

} // namespace
