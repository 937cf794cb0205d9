// Loads the built VST3 bundle from disk through the framework's VST3 host, as a DAW does.
#include "hosts/BuiltVst3.h"
#include "hosts/HostTestSignals.h"
#include "support/ScratchFolder.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

namespace
{
// Each test loads its own fresh instance, and load gives null rather than failing when the bundle
// does not hold exactly one plug-in.
class HostedVst3 : public ::testing::Test
{
protected:
    static std::unique_ptr<juce::AudioPluginInstance> load(double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile(types, vorn::test::builtVst3().getFullPathName());
        if (types.size() != 1)
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription(*types[0], sampleRate, blockSize, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return instance;
    }
};
} // namespace

TEST_F(HostedVst3, DescribesItselfAsTheVendorPublishesIt)
{
    // The description comes from scanning the file alone, without creating an instance.
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, vorn::test::builtVst3().getFullPathName());
    ASSERT_EQ(types.size(), 1) << vorn::test::builtVst3().getFullPathName();

    const auto& description = *types[0];
    EXPECT_EQ(description.name, "Vorn 77 NL");
    EXPECT_EQ(description.manufacturerName, "Oskvar Audio Engineering");
    EXPECT_EQ(description.version, "2.3.0");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, 2);
    EXPECT_EQ(description.numOutputChannels, 2);
}

TEST_F(HostedVst3, ExposesThe33ParametersWithTheirNamesAndDefaults)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);

    VornReverbAudioProcessor reference;
    const auto& ours = reference.getParameters();
    const auto& hosted = instance->getParameters();

    // The VST3 wrapper adds the host's bypass switch after the plug-in's own parameters.
    ASSERT_GE(hosted.size(), 33);
    // Parameters are matched by index, so this holds only while the hosted order follows the
    // processor's own; names are read cut to 64 characters.
    for (int i = 0; i < 33; ++i)
    {
        EXPECT_EQ(hosted[i]->getName(64), ours[i]->getName(64)) << i;
        EXPECT_NEAR(hosted[i]->getDefaultValue(), ours[i]->getDefaultValue(), 1.0e-6f) << ours[i]->getName(64);
        EXPECT_NEAR(hosted[i]->getValue(), ours[i]->getValue(), 1.0e-6f) << ours[i]->getName(64);
    }
    // Anything past the plug-in's own 33 must be the wrapper's bypass switch.
    for (int i = 33; i < hosted.size(); ++i)
        EXPECT_EQ(hosted[i]->getName(64), "Bypass");
}

TEST_F(HostedVst3, HasOneStereoInputAndOutputBusAndAcceptsMonoButNotMixedLayouts)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->getBusCount(true), 1);
    ASSERT_EQ(instance->getBusCount(false), 1);
    EXPECT_EQ(instance->getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(instance->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(instance->getMainBusNumInputChannels(), 2);
    EXPECT_EQ(instance->getMainBusNumOutputChannels(), 2);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add(juce::AudioChannelSet::mono());
    mono.outputBuses.add(juce::AudioChannelSet::mono());
    EXPECT_TRUE(instance->checkBusesLayoutSupported(mono));

    juce::AudioProcessor::BusesLayout mixed;
    mixed.inputBuses.add(juce::AudioChannelSet::mono());
    mixed.outputBuses.add(juce::AudioChannelSet::stereo());
    EXPECT_FALSE(instance->checkBusesLayoutSupported(mixed));
}

TEST_F(HostedVst3, StateSurvivesARoundTripThroughTheHost)
{
    auto first = load();
    ASSERT_NE(first, nullptr);
    const auto& parameters = first->getParameters();
    // fmod keeps each value inside [0, 1): the third gets 0.21 + 0.74 = 0.95, and the fourth gets
    // 1.32, which wraps to 0.32.
    for (int i = 0; i < 33; ++i)
        parameters[i]->setValueNotifyingHost(std::fmod(0.21f + 0.37f * float(i), 1.0f));

    juce::MemoryBlock state;
    first->getStateInformation(state);

    auto second = load();
    ASSERT_NE(second, nullptr);
    second->setStateInformation(state.getData(), int(state.getSize()));
    // The displayed text is compared rather than the raw value, so a choice or stepped parameter
    // counts as restored when it shows the same setting.
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(second->getParameters()[i]->getText(second->getParameters()[i]->getValue(), 32),
                  parameters[i]->getText(parameters[i]->getValue(), 32))
            << parameters[i]->getName(64);
}

TEST_F(HostedVst3, ProcessesAsTheProcessorDoesWhenCalledDirectly)
{
    struct Case
    {
        double sampleRate;
        int blockSize;
        vorn::test::Settings settings;
    };
    const Case cases[] = {
        {48000.0, 512, {{"decay", 30.0f}, {"dryWet", 70.0f}, {"preset", 1.0f}}},
        {44100.0, 250, {{"effectMode", 2.0f}, {"pingPong", 1.0f}, {"k1", 0.6f}, {"k2", 0.5f}, {"t1", 40.0f}}},
        {96000.0, 1, {{"effectMode", 4.0f}, {"vintageConv", 1.0f}, {"detune", 1.2f}, {"routing", 2.0f}}},
        {48000.0, 17, {{"effectMode", 1.0f}, {"routing", 1.0f}, {"k1", 0.9f}, {"t1", 0.0f}}},
    };

    for (const auto& c : cases)
    {
        auto instance = load(c.sampleRate, c.blockSize);
        ASSERT_NE(instance, nullptr);

        VornReverbAudioProcessor reference; // the hosted parameters come in the processor's order
        for (const auto& [id, value] : c.settings)
        {
            auto* ours = reference.parameters().getParameter(id);
            // Settings are given in plain units: the reference parameter converts them to 0..1,
            // and they are set at the same index on the hosted instance.
            instance->getParameters()[ours->getParameterIndex()]->setValueNotifyingHost(ours->convertTo0to1(value));
        }

        // A quarter second rounded down to whole blocks, so every block below is full: at 44100 Hz
        // and 250 samples that is 44 blocks, or 11000 samples, and with 1-sample blocks at 96000
        // Hz it is exactly 24000.
        const auto numSamples = c.blockSize * (int(c.sampleRate / 4) / c.blockSize);
        const auto input = vorn::test::makeTestSignal(numSamples, c.sampleRate);
        const auto expected = vorn::test::processDirectly(input, c.sampleRate, c.blockSize, c.settings);

        // The rate and block size are set on the instance before prepareToPlay, and each case uses
        // them for both calls.
        instance->setRateAndBufferSizeDetails(c.sampleRate, c.blockSize);
        instance->prepareToPlay(c.sampleRate, c.blockSize);
        juce::AudioBuffer<float> output(input);
        juce::MidiBuffer midi;
        for (int start = 0; start < output.getNumSamples(); start += c.blockSize)
        {
            // Each block points into output's channels at start, so the instance processes in
            // place and output ends as the whole processed signal.
            juce::AudioBuffer<float> block(output.getArrayOfWritePointers(), 2, start, c.blockSize);
            instance->processBlock(block, midi);
        }
        instance->releaseResources();

        // The hosted path must match the direct one sample for sample; the magnitude check keeps a
        // silent output from passing just because the reference is silent too.
        EXPECT_EQ(vorn::test::maxDifference(output, expected), 0.0f) << c.sampleRate << " Hz, block " << c.blockSize;
        EXPECT_GT(output.getMagnitude(0, output.getNumSamples()), 0.0f);
    }
}

// Hosts read values typed into their parameter fields through the plug-in. The framework's reader overflows an
// int on an exponent of ten digits or more and makes up a number ("2e4294967297" read as 20).
TEST_F(HostedVst3, TypedValuesReadAsTheNumbersTheyAre)
{
    auto instance = load();
    ASSERT_NE(instance, nullptr);
    const auto& parameters = instance->getParameters();

    VornReverbAudioProcessor reference; // the hosted parameters come in the processor's order
    for (int i = 0; i < 33; ++i)
    {
        // Only float parameters are given numbers; the rest are skipped.
        if (dynamic_cast<juce::AudioParameterFloat*>(reference.getParameters()[i]) == nullptr)
            continue; // switches and choices take words
        // An exponent too large for an int must read the same as 1e999, and one too small must
        // read the same as 0, whatever clamping the parameter then applies.
        EXPECT_EQ(parameters[i]->getValueForText("2e4294967297"), parameters[i]->getValueForText("1e999")) << i;
        EXPECT_EQ(parameters[i]->getValueForText("2e-4294967297"), parameters[i]->getValueForText("0")) << i;
    }
}

// vorn-scan checks an installation as a host finds it: here, the build's VST3 folder as if it were a system one.
TEST(Vst3Scan, FindsLoadsAndDescribesThePluginInAFolder)
{
    const auto folder = vorn::test::builtVst3Folder().getFullPathName();
    // The scan tool runs on the folder as a separate process, and its printed report is searched
    // line by line for each field.
    const auto run = vorn::test::runTool({VORN_SCAN, folder});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const auto* line :
         {"name:       Vorn 77 NL", "maker:      Oskvar Audio Engineering", "version:    2.3.0", "category:   Fx",
          "inputs:     2", "outputs:    2", "one block:  512 samples", "1 found, 0 failed"})
        EXPECT_TRUE(run.output.contains(line)) << line << "\n" << run.output;

    // An empty folder must make the tool exit with 1 and report nothing found.
    const auto empty = vorn::test::makeScratchFolder("vorn-scan-empty");
    const auto none = vorn::test::runTool({VORN_SCAN, empty.getFullPathName()});
    empty.deleteRecursively();
    EXPECT_EQ(none.exitCode, 1) << none.output;
    EXPECT_TRUE(none.output.contains("0 found")) << none.output;
}
