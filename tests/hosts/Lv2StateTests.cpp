// The LV2 build's state and presets through lilv's own state functions, as a host saves a session, reopens it
// and loads a preset; and its run() on the audio thread.
#include "hosts/HostTestSignals.h"
#include "hosts/Lv2TestSupport.h"
#include "plugin/FactoryPresets.h"
#include "support/AllocationTrap.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int kBlockSize = 64;

/** A loaded plug-in and a block of silence to run it with. */
struct Hosted
{
    Hosted() : host(VORN_LV2_URI, VORN_LV2_BUNDLE, 48000.0, kBlockSize) {}

    void run(int blocks = 1)
    {
        for (int i = 0; i < blocks; ++i)
            host.run(inputs, outputs, kBlockSize);
    }

    vorn::Lv2Host host;
    std::vector<float> silence = std::vector<float>(kBlockSize), left = silence, right = silence;
    std::vector<const float*> inputs{silence.data()};
    std::vector<float*> outputs{left.data(), right.data()};
};

/** The parameters' values and the root's properties (the memory slots) of a saved state. */
std::map<juce::String, juce::String> contentOf(const juce::XmlElement& xml)
{
    std::map<juce::String, juce::String> content;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        content[xml.getAttributeName(i)] = xml.getAttributeValue(i);
    for (const auto* parameter : xml.getChildWithTagNameIterator("PARAM"))
        content["PARAM " + parameter->getStringAttribute("id")] =
            juce::String(float(parameter->getDoubleAttribute("value")));
    return content;
}

/** The state blob inside a state.ttl that a host saved, decoded. */
std::unique_ptr<juce::XmlElement> blobIn(const juce::File& stateFile)
{
    const auto text = stateFile.loadFileAsString();
    const auto encoded =
        text.fromFirstOccurrenceOf(":StateString> \"", false, false).upToFirstOccurrenceOf("\"", false, false);
    juce::MemoryBlock blob;
    if (encoded.isEmpty() || !blob.fromBase64Encoding(encoded))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
}

const juce::File kEarlierSession = juce::File(VORN_TEST_DATA).getChildFile("lv2-state-2.3.0/state.ttl");
} // namespace

// A saved session reopens in a fresh instance with every value and memory slot, whether the host keeps the port
// values in the snapshot (jalv, Carla) or in its own session file, set before the plug-in's state (Ardour), and
// whether or not the host had learnt the values of an earlier session the state came from (the panel tells the
// host once it opens; until then the host saves its defaults beside the state).
TEST(Lv2State, ASavedSessionReopensInAFreshInstance)
{
    const struct
    {
        bool fromEarlierSession, hostLearntValues, portValuesInSnapshot;
    } cases[] = {{false, true, true}, {false, true, false}, {true, true, true}, {true, false, false}};

    for (const auto& c : cases)
    {
        const auto where = juce::String("from an earlier session: ") + (c.fromEarlierSession ? "yes" : "no") +
                           ", host learnt its values: " + (c.hostLearntValues ? "yes" : "no") +
                           ", port values in the snapshot: " + (c.portValuesInSnapshot ? "yes" : "no");
        const auto folder = vorn::test::makeScratchFolder("vorn-lv2-session");
        Hosted saved;
        ASSERT_TRUE(saved.host.isLoaded()) << saved.host.error();
        if (c.fromEarlierSession)
        {
            ASSERT_TRUE(saved.host.restoreStateFrom(kEarlierSession.getFullPathName().toStdString()));
            saved.run();
            if (c.hostLearntValues)
                for (const auto& port : saved.host.describeControlPorts())
                    saved.host.setControlPort(port.symbol, vorn::test::savedValue(saved.host, port.symbol));
        }
        const vorn::test::Settings settings = {
            {"decay", 44.0f}, {"effectMode", 3.0f}, {"preset", 2.0f}, {"k1", 0.35f}, {"pingPong", 1.0f}};
        for (const auto& [id, value] : settings)
            ASSERT_TRUE(saved.host.setControlPort(id.toStdString(), value));
        saved.run();
        const auto expected = vorn::test::savedXml(saved.host);
        ASSERT_NE(expected, nullptr);
        ASSERT_TRUE(saved.host.saveStateTo(folder.getFullPathName().toStdString(), c.portValuesInSnapshot));

        Hosted reopened;
        if (!c.portValuesInSnapshot)
            for (const auto& port : saved.host.describeControlPorts())
                reopened.host.setControlPort(port.symbol, saved.host.controlPort(port.symbol));
        ASSERT_TRUE(reopened.host.restoreStateFrom(folder.getChildFile("state.ttl").getFullPathName().toStdString()));
        reopened.run(3);
        const auto restored = vorn::test::savedXml(reopened.host);
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(contentOf(*restored), contentOf(*expected)) << where;
        if (c.fromEarlierSession)
            EXPECT_EQ(restored->getStringAttribute("memory7_name"), "Chorus Hall") << where;
        for (const auto& [id, value] : settings)
            EXPECT_EQ(reopened.host.controlPort(id.toStdString()), value) << id << ", " << where;
        folder.deleteRecursively();
    }
}

// A session saved before the plug-in had control ports holds the state only: the host's ports stand at their
// defaults, and they must not replace what the session restored. The first control the user moves afterwards
// takes effect alone.
TEST(Lv2State, ASessionSavedByTheEarlierBundleRestoresExactly)
{
    const auto expected = blobIn(kEarlierSession);
    ASSERT_NE(expected, nullptr) << kEarlierSession.getFullPathName();
    ASSERT_EQ(expected->getChildByAttribute("id", "decay")->getDoubleAttribute("value"), 80.0);
    ASSERT_EQ(expected->getChildByAttribute("id", "effectMode")->getDoubleAttribute("value"), 2.0);

    Hosted reopened;
    ASSERT_TRUE(reopened.host.isLoaded()) << reopened.host.error();
    ASSERT_TRUE(reopened.host.restoreStateFrom(kEarlierSession.getFullPathName().toStdString()));
    reopened.run(3);
    const auto restored = vorn::test::savedXml(reopened.host);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(contentOf(*restored), contentOf(*expected));
    EXPECT_EQ(reopened.host.controlPort("decay"), 58.0f); // the host's default, which it shows until a UI tells it

    ASSERT_TRUE(reopened.host.setControlPort("dryWet", 20.0f));
    reopened.run();
    auto changed = contentOf(*expected);
    changed["PARAM dryWet"] = "20";
    EXPECT_EQ(contentOf(*vorn::test::savedXml(reopened.host)), changed);
}

TEST(Lv2State, AnUnreadableStateIsIgnored)
{
    const auto folder = vorn::test::makeScratchFolder("vorn-lv2-bad-state");
    const auto text = kEarlierSession.loadFileAsString();
    const auto encoded =
        text.fromFirstOccurrenceOf(":StateString> \"", false, false).upToFirstOccurrenceOf("\"", false, false);
    for (const auto& bad : {juce::String("1232.###"), juce::String("garbage"), encoded.substring(0, 40)})
    {
        const auto file = folder.getChildFile("state.ttl");
        ASSERT_TRUE(file.replaceWithText(text.replace(encoded, bad)));
        Hosted hosted;
        hosted.host.setControlPort("decay", 30.0f);
        hosted.run();
        ASSERT_TRUE(hosted.host.restoreStateFrom(file.getFullPathName().toStdString()));
        hosted.run(2);
        EXPECT_EQ(vorn::test::savedValue(hosted.host, "decay"), 30.0f) << bad;
        EXPECT_EQ(vorn::test::savedValue(hosted.host, "effectMode"), 0.0f) << bad;
    }
    folder.deleteRecursively();
}

// A host's preset menu lists the 46 factory programs by name, and each one sets the parameters as the panel's
// program keys do.
TEST(Lv2State, TheFactoryProgramsArePresetsByName)
{
    Hosted hosted;
    ASSERT_TRUE(hosted.host.isLoaded()) << hosted.host.error();
    const auto labels = hosted.host.presetLabels();
    std::set<std::string> names;
    for (const auto& program : vorn::kFactoryPresets)
        names.insert(program.name);
    EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()), names);
    EXPECT_EQ(labels.size(), size_t(vorn::kNumFactoryPresets));

    auto reference = vorn::test::makePreparedProcessor(48000.0, kBlockSize);
    for (int i = 0; i < vorn::kNumFactoryPresets; ++i)
    {
        const auto* name = vorn::kFactoryPresets[i].name;
        ASSERT_TRUE(hosted.host.loadPreset(name)) << name;
        hosted.run();
        ASSERT_TRUE(reference->presetManager.load(i));
        const auto state = vorn::test::savedXml(hosted.host);
        ASSERT_NE(state, nullptr);
        for (const auto* parameter : reference->getParameters())
        {
            const auto& id = dynamic_cast<const juce::AudioProcessorParameterWithID&>(*parameter).paramID;
            EXPECT_EQ(vorn::test::savedValue(hosted.host, id), vorn::test::valueOf(reference->parameters(), id))
                << name << ": " << id;
        }
    }
}

// run() on the host's audio thread neither allocates nor locks, whatever the ports do; saving the state does both,
// which shows that the count sees into the plug-in's binary.
TEST(Lv2Realtime, RunNeitherAllocatesNorLocksWhilePortsChange)
{
    Hosted hosted;
    ASSERT_TRUE(hosted.host.isLoaded()) << hosted.host.error();
    hosted.run();
    const auto ports = hosted.host.describeControlPorts();
    juce::Random random(7);
    for (int block = 0; block < 200; ++block)
    {
        const auto& port = ports[size_t(random.nextInt(int(ports.size())))];
        hosted.host.setControlPort(port.symbol, port.minimum + random.nextFloat() * (port.maximum - port.minimum));
        vorn::test::AllocationTrap trap;
        hosted.run();
        ASSERT_EQ(trap.count(), 0u) << port.symbol;
        ASSERT_EQ(trap.locks(), 0u) << port.symbol;
    }

    if (vorn::test::AllocationTrap::countsLocks())
    {
        vorn::test::AllocationTrap trap;
        hosted.host.saveState();
        EXPECT_GT(trap.locks(), 0u);
    }
}
