// Golden renders: what the engine outputs for a fixed test signal, kept in tests/data/golden-renders.txt as a hash of
// each case's output, bit for bit: every factory program, each character preset, every mode with every routing, and
// the defaults and the heaviest settings at several block sizes and rates, four lanes wide and (where the processor
// has AVX2) eight. A change to the engine that changes its sound fails here, by name. A deliberate one rewrites the
// file: VORN_UPDATE_GOLDEN_RENDERS=1 build/tests/VornTests --gtest_filter='GoldenRenders*'
#include "EngineTestSupport.h"
#include "plugin/FactoryPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace
{
using Values = std::map<std::string, float>;

/** Engine records from parameter values by id, as the processor builds them from its parameters. */
struct Records
{
    // Filled from the ids decay, predelay, size, character, mix and dryWet and from preset; every
    // other id that recordsOf knows goes to advanced.
    vorn::Parameters parameters;
    vorn::Advanced advanced;
};

// Starts from the records as constructed, with outputGain and lowCut set to their parameter
// defaults, then lets each value the case gives override them. An id that no branch names is
// ignored, so an empty map, as the defaults cases use, yields those starting records unchanged.
Records recordsOf(const Values& values)
{
    Records r;
    r.advanced.outputGain = vorn::defaultOf<vorn::parameterIndex("outputGain")>;
    r.advanced.lowCut = vorn::defaultOf<vorn::parameterIndex("lowCut")>;
    auto& p = r.parameters;
    auto& a = r.advanced;
    // Continuous controls are written straight through these pointers into either record; the
    // discrete ids below need rounding or a threshold instead.
    const std::map<std::string, float*> floats = {{"decay", &p.decay},
                                                  {"predelay", &p.predelay},
                                                  {"size", &p.size},
                                                  {"character", &p.character},
                                                  {"mix", &p.mix},
                                                  {"dryWet", &p.dryWet},
                                                  {"width", &a.width},
                                                  {"lfoRate", &a.lfoRate},
                                                  {"detune", &a.detune},
                                                  {"inputLink", &a.inputLink},
                                                  {"modDepth", &a.modDepth},
                                                  {"reverbTail", &a.reverbTail},
                                                  {"earlyLevel", &a.earlyLevel},
                                                  {"earlyDelay", &a.earlyDelay},
                                                  {"subDelay", &a.subDelay},
                                                  {"subLevel", &a.subLevel},
                                                  {"k1", &a.k1},
                                                  {"k2", &a.k2},
                                                  {"t1", &a.t1},
                                                  {"t2", &a.t2},
                                                  {"lowCut", &a.lowCut},
                                                  {"rtLow", &a.rtLow},
                                                  {"rtHigh", &a.rtHigh},
                                                  {"outputGain", &a.outputGain},
                                                  {"lowTilt", &a.lowTilt},
                                                  {"highCut", &a.highCut},
                                                  {"delayMix", &a.delayMix}};
    for (const auto& [id, value] : values)
    {
        if (const auto field = floats.find(id); field != floats.end())
            *field->second = value;
        else if (id == "preset")
            p.preset = int(std::lround(value));
        else if (id == "effectMode")
            a.effectMode = int(std::lround(value));
        else if (id == "routing")
            a.routing = int(std::lround(value));
        else if (id == "vintageConv")
            a.vintageConv = value > 0.5f;
        else if (id == "delaySync")
            a.delaySync = value > 0.5f;
        else if (id == "pingPong")
            a.pingPong = value > 0.5f;
    }
    return r;
}

/** One case: the settings, the rate and the block size. */
struct Case
{
    // Also the key in the golden file: readGolden splits each line at its last space, so names may
    // hold spaces but the hash may not, and two cases with one name would share one stored hash.
    std::string name;
    Values values;
    double sampleRate = 48000.0;
    int blockSize = 256;
};

// Ids absent here keep the starting values recordsOf gives, so this case differs from the defaults
// only in these seven settings.
const Values kHeaviest = {{"vintageConv", 1.0f}, {"detune", 1.5f}, {"effectMode", 2.0f}, {"pingPong", 1.0f},
                          {"k1", 0.7f},          {"k2", 0.6f},     {"routing", 1.0f}};

// Builds, in order, one case per factory program, four character presets, fifteen mode and routing
// pairs and 24 rate and block combinations; a rewritten reference lists them in this order.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const auto& program : vorn::kFactoryPresets)
    {
        Values values;
        for (int k = 0; k < vorn::kNumFactoryKeys; ++k)
            values[vorn::kFactoryKeys[k]] = program.values[k];
        all.push_back({std::string("program ") + program.name, values});
    }
    for (int preset = 0; preset < 4; ++preset)
        all.push_back({"character preset " + std::to_string(preset), {{"preset", float(preset)}}});
    // pingPong is on for the odd modes: mode % 2 is 1 for modes 1 and 3.
    for (int mode = 0; mode <= 4; ++mode)
        for (int routing = 0; routing <= 2; ++routing)
            all.push_back({"mode " + std::to_string(mode) + " routing " + std::to_string(routing),
                           {{"effectMode", float(mode)},
                            {"routing", float(routing)},
                            {"k1", 0.5f},
                            {"k2", 0.4f},
                            {"t1", 90.0f},
                            {"t2", 60.0f},
                            {"pingPong", float(mode % 2)}}});
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (const int block : {1, 32, 37, 256})
        {
            const auto at = " at " + std::to_string(int(rate)) + " Hz, block " + std::to_string(block);
            all.push_back({"defaults" + at, {}, rate, block});
            all.push_back({"heaviest" + at, kHeaviest, rate, block});
        }
    return all;
}

/** A fixed stereo test signal: an impulse, a noise burst and a decaying tone, then silence for the tail. */
juce::AudioBuffer<float> testSignal(double sampleRate)
{
    juce::AudioBuffer<float> signal(2, int(sampleRate * 0.6));
    signal.clear();
    signal.setSample(0, 10, 0.9f);
    signal.setSample(1, 10, -0.6f);
    vorn::test::TestNoise noise(99u, 0.3f);
    // The burst is 0.05 s long and starts at sample burst (2400 at 48 kHz); the two channels take
    // alternate values from the one generator, so left and right differ.
    const auto burst = int(sampleRate * 0.05);
    for (int i = 0; i < burst; ++i)
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample(ch, burst + i, noise.next());
    // The tone starts at 3 * burst, 0.15 s in, on silence after the burst, and lasts 0.1 s; at 48
    // kHz it ends at sample 12000 and leaves 0.35 s for the tail.
    for (int i = 0; i < int(sampleRate * 0.1); ++i)
    {
        const auto t = double(i) / sampleRate;
        // A 330 Hz sine of amplitude 0.4 decaying as e^(-20t), down to about 0.135 of its start by
        // the end of the 0.1 s; the right channel gets half of it.
        const auto tone = float(0.4 * std::exp(-t * 20.0) * std::sin(2.0 * 3.141592653589793 * 330.0 * t));
        signal.addSample(0, 3 * burst + i, tone);
        signal.addSample(1, 3 * burst + i, 0.5f * tone);
    }
    return signal;
}

/** FNV-1a over the output's sample bits, as 16 hex digits. */
std::string hashOf(const juce::AudioBuffer<float>& output)
{
    // The 64-bit FNV offset basis, with 1099511628211 below as the matching prime; all of channel
    // 0 is hashed before channel 1.
    std::uint64_t hash = 14695981039346656037ull;
    for (int ch = 0; ch < output.getNumChannels(); ++ch)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            std::uint32_t bits = 0;
            const auto sample = output.getSample(ch, i);
            // The sample's bit pattern, so 0.0 and -0.0, or two different NaNs, hash differently;
            // memcpy reads it without breaking aliasing rules.
            std::memcpy(&bits, &sample, sizeof bits);
            for (int byte = 0; byte < 4; ++byte)
            {
                hash ^= (bits >> (8 * byte)) & 0xffu;
                hash *= 1099511628211ull;
            }
        }
    std::ostringstream text;
    text << std::hex;
    // Zero-padded to 16 digits so a hash with leading zero nibbles still matches the stored text;
    // the width applies to the next output only.
    text.width(16);
    text.fill('0');
    text << hash;
    return text.str();
}

/** The case rendered by a fresh engine, block by block, with the records the case's values make. */
std::string render(const Case& c, bool wideLanes)
{
    auto dsp = std::make_unique<vorn::VornDsp>();
    dsp->prepare(c.sampleRate, c.blockSize);
    dsp->useWideLanes(wideLanes);
    const auto records = recordsOf(c.values);
    const auto dna = vorn::deriveDna("7F2C91A0");
    auto buffer = testSignal(c.sampleRate);
    // Each block is a view into the signal buffer, processed in place, so after the loop the
    // buffer holds the whole output; the last block takes whatever samples remain.
    for (int start = 0; start < buffer.getNumSamples(); start += c.blockSize)
    {
        const auto n = std::min(c.blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, start, n);
        dsp->process(block, records.parameters, records.advanced, dna);
    }
    return hashOf(buffer);
}

// VORN_TEST_DATA is a folder path the build must define for this file to compile.
const juce::File kGolden = juce::File(VORN_TEST_DATA).getChildFile("golden-renders.txt");

std::map<std::string, std::string> readGolden()
{
    std::map<std::string, std::string> golden;
    std::ifstream in(kGolden.getFullPathName().toStdString());
    std::string line;
    while (std::getline(in, line))
        if (const auto space = line.rfind(' '); space != std::string::npos && !line.empty() && line[0] != '#')
            golden[line.substr(0, space)] = line.substr(space + 1);
    return golden;
}
} // namespace

TEST(GoldenRenders, TheEngineRendersEveryCaseAsItDidBitForBit)
{
#if JUCE_WINDOWS
    GTEST_SKIP() << "Windows' C library rounds some coefficients differently: there the renders are compared with the "
                    "Linux renderer's within -110 dBFS (scripts/windows/compare-renders.sh) instead of these hashes";
#endif
    const auto all = cases();
    const char* update = std::getenv("VORN_UPDATE_GOLDEN_RENDERS");
    // Only the exact value 1 rewrites the file; any other value, or none, compares.
    if (update != nullptr && std::string(update) == "1")
    {
        // Opening truncates the file, the hashes written are the four-lane renders only, and this
        // branch returns without comparing anything.
        std::ofstream out(kGolden.getFullPathName().toStdString());
        out << "# The engine's output for each case of tests/engine/GoldenRenderTests.cpp, hashed (FNV-1a over the\n"
               "# sample bits). Rewritten only for a change of the sound made on purpose: see docs/DEVELOPING.md.\n";
        for (const auto& c : all)
            out << c.name << ' ' << render(c, false) << '\n';
        ASSERT_TRUE(out.good()) << "cannot write " << kGolden.getFullPathName();
        return;
    }

    const auto golden = readGolden();
    // With the per-name lookup below, equal sizes mean the file names exactly the cases built
    // here, as long as those names are unique.
    ASSERT_EQ(golden.size(), all.size()) << "the reference has other cases than the test: "
                                         << kGolden.getFullPathName();
    // Both widths are checked against the one stored hash, so eight lanes must match four bit for
    // bit.
    const bool wide = vorn::VornDsp::wideLanesAvailable();
    for (const auto& c : all)
    {
        const auto expected = golden.find(c.name);
        ASSERT_NE(expected, golden.end()) << c.name << " is missing from " << kGolden.getFullPathName();
        // EXPECT rather than ASSERT, so every mismatching case is reported in one run; a missing
        // name still stops at once.
        EXPECT_EQ(render(c, false), expected->second) << c.name << ", four lanes";
        if (wide)
            EXPECT_EQ(render(c, true), expected->second) << c.name << ", eight lanes";
    }
}
