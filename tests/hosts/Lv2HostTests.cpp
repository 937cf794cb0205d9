// Runs the built LV2 bundle through the project's lilv host (the host library of Ardour and Carla).
#include "hosts/HostTestSignals.h"
#include "hosts/Lv2TestSupport.h"
#include "support/ScratchFolder.h"
#include "support/ToolRun.h"

#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace
{
/** Runs the WAV file through the built LV2 with the project's lilv host, setting parameters as patch messages. */
vorn::test::ToolRun runLv2(const juce::File& in, const juce::File& out, int blockSize,
                           const vorn::test::Settings& settings)
{
    // Block size and the settings come before the input and output paths, which end the command;
    // each setting becomes its own --set id=value pair.
    juce::StringArray command{VORN_LV2HOST,    "--uri",   VORN_LV2_URI,           "--bundle",
                              VORN_LV2_BUNDLE, "--block", juce::String(blockSize)};
    for (const auto& [id, value] : settings)
        command.addArray({"--set", id + "=" + juce::String(value)});
    command.addArray({in.getFullPathName(), out.getFullPathName()});
    return vorn::test::runTool(command);
}

// This is the folder that contains the bundle, which is what an LV2 search path lists.
juce::File lv2Folder()
{
    return juce::File(VORN_LV2_BUNDLE).getParentDirectory();
}

} // namespace

TEST(HostedLv2, Lv2InfoListsThePluginWithItsNameClassAndPorts)
{
    // Only the plug-in's bundle and the LV2 core description (which names the classes) are on the path.
    const auto folder = vorn::test::makeScratchFolder("vorn-lv2-path");
    // The folder must exist before the link can be placed in it.
    ASSERT_TRUE(folder.isDirectory());
    // With false, an existing link is not replaced. A failed link stops the test before lv2info
    // runs on an incomplete path.
    ASSERT_TRUE(juce::File("/usr/lib/lv2/core.lv2").createSymbolicLink(folder.getChildFile("core.lv2"), false));
    const auto run = vorn::test::runTool(
        {"env", "LV2_PATH=" + lv2Folder().getFullPathName() + ":" + folder.getFullPathName(), "lv2info", VORN_LV2_URI});
    // The folder is removed before any assertion, so a failing check below does not leave it
    // behind.
    folder.deleteRecursively();
    const auto& info = run.output;
    ASSERT_EQ(run.exitCode, 0) << info;
    EXPECT_TRUE(info.contains("Name:              Vorn 77 NL")) << info;
    EXPECT_TRUE(info.contains("Class:             Reverb Plugin")) << info;
    EXPECT_TRUE(info.contains("Oskvar Audio Engineering")) << info;
    EXPECT_TRUE(info.contains("Author Email:      mailto:support@oskvar.audio\n")) << info;
    // Each port type, and one port symbol, is matched as a plain substring of the listing.
    for (const auto* port : {"http://lv2plug.in/ns/lv2core#AudioPort", "http://lv2plug.in/ns/ext/atom#AtomPort",
                             "http://lv2plug.in/ns/lv2core#ControlPort", "Symbol:      effectMode"})
        EXPECT_TRUE(info.contains(port)) << port;
    EXPECT_TRUE(info.contains("Has latency:       yes")) << info; // reported, as 0
    // Any "error" in the listing, in any case, fails the test even when the exit code was 0.
    EXPECT_FALSE(info.containsIgnoreCase("error")) << info;
}

TEST(HostedLv2, ProcessesAWavFileAsTheProcessorDoesWhenCalledDirectly)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    const juce::TemporaryFile inFile(".wav"), outFile(".wav");
    // That is 40 blocks of 512, or 20480 samples.
    const auto input = vorn::test::makeTestSignal(blockSize * 40, sampleRate);
    vorn::test::writeWav(inFile.getFile(), input, sampleRate);

    const vorn::test::Settings settings = {{"decay", 30.0f}, {"dryWet", 70.0f}, {"preset", 1.0f}, {"predelay", 40.0f}};
    const auto run = runLv2(inFile.getFile(), outFile.getFile(), blockSize, settings);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const auto output = vorn::test::readWav(outFile.getFile());
    ASSERT_EQ(output.getNumChannels(), 2);
    ASSERT_EQ(output.getNumSamples(), input.getNumSamples());
    const auto expected = vorn::test::processDirectly(input, sampleRate, blockSize, settings);
    // The check requires exact equality, not a tolerance: the LV2 path has to give the same
    // samples the processor gives in-process for the same rate, block size and settings.
    EXPECT_EQ(vorn::test::maxDifference(output, expected), 0.0f);
}

// What a host shows: each parameter a control port named by its id, with the processor's name, range and default
// in its own units; choices as named points at their indices, switches as toggles, steps of 1 as integers.
TEST(HostedLv2, EveryParameterIsAControlPortAsTheProcessorDescribesIt)
{
    // The host is loaded at 48 kHz with 64-sample blocks; a failed load reports the host's error
    // text.
    vorn::Lv2Host host(VORN_LV2_URI, VORN_LV2_BUNDLE, 48000.0, 64);
    ASSERT_TRUE(host.isLoaded()) << host.error();
    std::vector<vorn::Lv2ControlPort> ports;
    for (auto& port : host.describeControlPorts())
        if (!port.hidden) // the host's own switches: free-wheeling and bypass
            ports.push_back(std::move(port));

    VornReverbAudioProcessor reference;
    const auto& parameters = reference.getParameters();
    // Once hidden ports are dropped, port i is paired with parameter i, so both the count and the
    // order have to match.
    ASSERT_EQ(ports.size(), size_t(parameters.size()));
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& port = ports[size_t(i)];
        // A reference dynamic_cast throws if a parameter is not ranged, which fails the test.
        const auto& parameter = dynamic_cast<juce::RangedAudioParameter&>(*parameters[i]);
        const auto& range = parameter.getNormalisableRange();
        const auto where = parameter.getParameterID();
        EXPECT_EQ(juce::String(port.symbol), parameter.getParameterID()) << "port " << port.index;
        EXPECT_EQ(juce::String(port.name), parameter.getName(100)) << where;
        EXPECT_EQ(port.minimum, range.start) << where;
        EXPECT_EQ(port.maximum, range.end) << where;
        // The default is stored normalised to 0 to 1, so it is converted to the parameter's own
        // units first. FLOAT_EQ allows the few ULPs that conversion can add.
        EXPECT_FLOAT_EQ(port.defaultValue, parameter.convertFrom0to1(parameter.getDefaultValue())) << where;

        const auto* choice = dynamic_cast<const juce::AudioParameterChoice*>(&parameter);
        const bool isSwitch = dynamic_cast<const juce::AudioParameterBool*>(&parameter) != nullptr;
        EXPECT_EQ(port.toggled, isSwitch) << where;
        EXPECT_EQ(port.enumeration, choice != nullptr) << where;
        // A port counts as integer for a switch, for a choice, or for a range whose step is
        // exactly 1.
        EXPECT_EQ(port.integer, isSwitch || choice != nullptr || range.interval == 1.0f) << where;
        // This is an ASSERT so a count mismatch stops here. Where choice is null the expected
        // count is zero, so the loop never reads through the null pointer.
        ASSERT_EQ(port.namedValues.size(), size_t(choice != nullptr ? choice->choices.size() : 0)) << where;
        for (size_t k = 0; k < port.namedValues.size(); ++k)
        {
            EXPECT_EQ(juce::String(port.namedValues[k].label), choice->choices[int(k)]) << where;
            EXPECT_EQ(port.namedValues[k].value, float(k)) << where;
        }
    }

    // A missing port yields "no port", which matches none of the expected unit strings and so
    // fails those checks.
    const auto unitOf = [&](const char* symbol)
    {
        const auto port = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.symbol == symbol; });
        return port != ports.end() ? port->unit : std::string("no port");
    };
    EXPECT_EQ(unitOf("predelay"), "http://lv2plug.in/ns/extensions/units#ms");
    EXPECT_EQ(unitOf("lowCut"), "http://lv2plug.in/ns/extensions/units#hz");
    EXPECT_EQ(unitOf("dryWet"), "http://lv2plug.in/ns/extensions/units#pc");
    EXPECT_EQ(unitOf("detune"), "http://lv2plug.in/ns/extensions/units#cent");
    // Decay is expected to carry no unit.
    EXPECT_EQ(unitOf("decay"), "");
}

// A host offers a choice's named values from the description and sets the port to the one the user picks.
TEST(HostedLv2, EveryNamedValueSelectsTheChoiceOfThatName)
{
    constexpr int blockSize = 64;
    vorn::Lv2Host host(VORN_LV2_URI, VORN_LV2_BUNDLE, 48000.0, blockSize);
    ASSERT_TRUE(host.isLoaded()) << host.error();

    // One silent input buffer feeds the run; left and right receive the outputs.
    std::vector<float> silence(blockSize, 0.0f), left(blockSize), right(blockSize);
    int checked = 0;
    for (const auto& port : host.describeControlPorts())
        for (const auto& named : port.namedValues)
        {
            // One run follows each write, so the plug-in has taken the value before savedValue
            // reads it back.
            ASSERT_TRUE(host.setControlPort(port.symbol, named.value));
            host.run({silence.data()}, {left.data(), right.data()}, blockSize);
            EXPECT_EQ(vorn::test::savedValue(host, port.symbol), named.value)
                << port.symbol << " \"" << named.label << "\"";
            ++checked;
        }
    // 4 preset + 5 effectMode + 3 routing = 12 named values in all. A choice missing from the
    // description would lower the count.
    EXPECT_EQ(checked, 4 + 5 + 3); // preset, effectMode, routing
}

// Automation arrives as port values between runs: the plug-in sounds as the processor does with the same values
// set before the same blocks, as the VST3 host applies its automation at the start of a block.
TEST(HostedLv2, PortChangesBetweenRunsTakeEffectAtTheNextRun)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128, blocks = 120;
    // 120 blocks of 128 make 15360 samples.
    const auto input = vorn::test::makeTestSignal(blockSize * blocks, sampleRate);
    const struct
    {
        int block;
        const char* id;
        float value;
    } changes[] = {{10, "decay", 80.0f}, {25, "dryWet", 90.0f}, {40, "effectMode", 2.0f},  {40, "t1", 120.0f},
                   {55, "k1", 0.5f},     {70, "preset", 1.0f},  {85, "vintageConv", 1.0f}, {100, "decay", 12.6f}};

    vorn::Lv2Host host(VORN_LV2_URI, VORN_LV2_BUNDLE, sampleRate, blockSize);
    ASSERT_TRUE(host.isLoaded()) << host.error();
    auto processor = vorn::test::makePreparedProcessor(sampleRate, blockSize);

    juce::AudioBuffer<float> viaPorts(2, blockSize), direct(2, blockSize);
    for (int block = 0; block < blocks; ++block)
    {
        // Changes go to both sides before the block's audio. Block 40 takes two of them.
        for (const auto& change : changes)
            if (change.block == block)
            {
                ASSERT_TRUE(host.setControlPort(change.id, change.value));
                vorn::test::setParameter(processor->parameters(), change.id, change.value);
            }
        // processBlock overwrites direct in place, so this block's input is copied in afresh each
        // time.
        for (int ch = 0; ch < 2; ++ch)
            direct.copyFrom(ch, 0, input, ch, block * blockSize, blockSize);
        // The host reads straight from the input at this block's offset and writes into viaPorts.
        host.run({input.getReadPointer(0, block * blockSize), input.getReadPointer(1, block * blockSize)},
                 {viaPorts.getWritePointer(0), viaPorts.getWritePointer(1)}, blockSize);
        vorn::test::processBlock(*processor, direct);
        // Blocks are compared one at a time, and the first mismatch names its block.
        ASSERT_EQ(vorn::test::maxDifference(viaPorts, direct), 0.0f) << "block " << block;
    }
    EXPECT_EQ(vorn::test::savedValue(host, "decay"), 13.0f); // 12.6 snapped to the parameter's step
}

TEST(HostedLv2, UnknownUriIsReportedNotCrashed)
{
    const juce::TemporaryFile inFile(".wav"), outFile(".wav");
    vorn::test::writeWav(inFile.getFile(), vorn::test::makeTestSignal(1024, 48000.0), 48000.0);
    // The URI names no plug-in in the bundle.
    const auto run =
        vorn::test::runTool({VORN_LV2HOST, "--uri", "https://oskvar.audio/plugins/none", "--bundle", VORN_LV2_BUNDLE,
                             inFile.getFile().getFullPathName(), outFile.getFile().getFullPathName()});
    // The tool has to exit with code 1 and explain why, rather than crash or exit 0.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.contains("no LV2 plug-in")) << run.output;
}

// Every effect mode with the converter and detune on, at three rates and three block sizes: the LV2 build
// gives exactly the processor's output, which stays finite, within +-1 and free of denormals.
TEST(HostedLv2, EveryModeRateAndBlockSizeMatchesTheProcessor)
{
    for (const double sampleRate : {44100.0, 48000.0, 96000.0})
    {
        const juce::TemporaryFile inFile(".wav"), outFile(".wav");
        // 0.4 s of input is 17640, 19200 or 38400 samples.
        juce::AudioBuffer<float> input(2, int(sampleRate * 0.4));
        input.clear();
        // A single impulse at sample 100 with a different level and sign on each channel.
        input.setSample(0, 100, 0.9f);
        input.setSample(1, 100, -0.7f);
        vorn::test::writeWav(inFile.getFile(), input, sampleRate);

        // 250 does not divide 17640 (70.56 blocks), so the last block at 44.1 kHz is short. Three
        // rates, three sizes and five modes make 45 runs.
        for (const int blockSize : {1, 250, 512})
            for (int mode = 0; mode <= 4; ++mode)
            {
                const vorn::test::Settings settings = {{"effectMode", float(mode)},
                                                       {"vintageConv", 1.0f},
                                                       {"detune", 1.2f},
                                                       {"k1", 0.6f},
                                                       {"k2", 0.5f},
                                                       {"t1", 60.0f},
                                                       {"t2", 45.0f},
                                                       {"dryWet", 100.0f}};
                const auto run = runLv2(inFile.getFile(), outFile.getFile(), blockSize, settings);
                ASSERT_EQ(run.exitCode, 0) << run.output;
                const auto output = vorn::test::readWav(outFile.getFile());
                const auto expected = vorn::test::processDirectly(input, sampleRate, blockSize, settings);
                const auto where =
                    juce::String(sampleRate) + " Hz, block " + juce::String(blockSize) + ", mode " + juce::String(mode);
                ASSERT_EQ(output.getNumSamples(), input.getNumSamples()) << where;
                EXPECT_EQ(vorn::test::maxDifference(output, expected), 0.0f) << where;

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < output.getNumSamples(); ++i)
                    {
                        const auto x = output.getSample(ch, i);
                        ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 1.0f) << where;
                        // numeric_limits<float>::min() is the smallest normal positive float, so
                        // any nonzero value below it in magnitude is denormal.
                        ASSERT_TRUE(x == 0.0f || std::abs(x) >= std::numeric_limits<float>::min()) << where;
                    }
            }
    }
}

TEST(HostedLv2, AnImpulseLeavesADecayingTail)
{
    constexpr double sampleRate = 48000.0;
    const juce::TemporaryFile inFile(".wav"), outFile(".wav");
    // Two seconds is 96000 samples, with a unit impulse on both channels at sample 0.
    juce::AudioBuffer<float> input(2, int(sampleRate * 2.0));
    input.clear();
    input.setSample(0, 0, 1.0f);
    input.setSample(1, 0, 1.0f);
    vorn::test::writeWav(inFile.getFile(), input, sampleRate);

    // No --block is passed, so the tool's own default block size is used.
    const auto run = vorn::test::runTool({VORN_LV2HOST, "--uri", VORN_LV2_URI, "--bundle", VORN_LV2_BUNDLE, "--set",
                                          "decay=20", "--set", "dryWet=100", inFile.getFile().getFullPathName(),
                                          outFile.getFile().getFullPathName()});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto output = vorn::test::readWav(outFile.getFile());

    // RMS over successive quarter seconds, starting after the predelay and the first reflections.
    std::vector<float> levels;
    // Windows are 12000 samples long and start at 6000, 18000, … up to 78000, which gives seven,
    // since the last has to end by 96000.
    const auto window = int(sampleRate / 4);
    for (int start = window / 2; start + window <= output.getNumSamples(); start += window)
        levels.push_back(juce::jmax(output.getRMSLevel(0, start, window), output.getRMSLevel(1, start, window)));
    ASSERT_GE(levels.size(), 6u);
    EXPECT_GT(levels.front(), 1.0e-3f);
    for (size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT(levels[i], levels[i - 1]) << "quarter second " << i;
    EXPECT_LT(levels.back(), levels.front() * 0.1f); // decay 20 is about 2.3 s to -60 dB
}
