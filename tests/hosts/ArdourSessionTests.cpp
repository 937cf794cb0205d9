// The LV2 build in Ardour 7.3 (Debian 12's), headless: ardour7-lua runs a session on Ardour's dummy audio backend.
// A session made and saved there reopens with Ardour's controls reading the stored values, its choices with their
// names, its presets by name; a control switched to Touch automation keeps its value.
#include "hosts/Lv2TestSupport.h"
#include "support/ScratchFolder.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

namespace
{
const juce::File kScripts = juce::File(VORN_HOST_TESTS_DIR).getChildFile("ardour");

/** Runs a Lua session script in ardour7-lua with a home of its own (where Ardour's dummy backend is shown) and the
    built bundle as the only LV2 plug-in of ours. */
vorn::test::ToolRun runArdour(const juce::File& home, const juce::StringArray& scriptAndArguments)
{
    juce::StringArray command{"env", "HOME=" + home.getFullPathName(),
                              "LV2_PATH=" + juce::File(VORN_LV2_BUNDLE).getParentDirectory().getFullPathName() +
                                  ":/usr/lib/lv2",
                              "ardour7-lua"};
    command.addArray(scriptAndArguments);
    return vorn::test::runTool(command);
}

/** The plug-in's own state in the newest snapshot Ardour saved for the session. */
std::unique_ptr<juce::XmlElement> pluginStateIn(const juce::File& session)
{
    auto states = session.getChildFile("plugins").findChildFiles(juce::File::findFiles, true, "state.ttl");
    if (states.isEmpty())
        return nullptr;
    std::sort(states.begin(), states.end(),
              [](const auto& a, const auto& b) { return a.getLastModificationTime() < b.getLastModificationTime(); });
    const auto text = states.getLast().loadFileAsString();
    const auto encoded =
        text.fromFirstOccurrenceOf(":StateString> \"", false, false).upToFirstOccurrenceOf("\"", false, false);
    juce::MemoryBlock blob;
    if (!blob.fromBase64Encoding(encoded))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(blob.getData(), int(blob.getSize()));
}
} // namespace

TEST(ArdourSession, AReopenedSessionShowsTheStoredValuesTheNamedChoicesAndThePresets)
{
    if (!juce::File("/usr/bin/ardour7-lua").existsAsFile())
        GTEST_SKIP() << "Ardour 7 is not installed (scripts/setup.sh installs it)";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitized bundle needs the sanitizer's runtime in the host, which Ardour does not carry";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "a sanitized bundle needs the sanitizer's runtime in the host, which Ardour does not carry";
#endif
#endif

    const auto folder = vorn::test::makeScratchFolder("vorn-ardour");
    const auto home = folder.getChildFile("home"), session = folder.getChildFile("session");
    const auto config = home.getChildFile(".config/ardour7/config");
    ASSERT_TRUE(config.getParentDirectory().createDirectory());
    ASSERT_TRUE(config.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Ardour><Config>"
                                       "<Option name=\"hide-dummy-backend\" value=\"0\"/></Config></Ardour>\n"));

    const auto saved = runArdour(home, {kScripts.getChildFile("save-session.lua").getFullPathName(),
                                        session.getFullPathName(), "session", VORN_LV2_URI, "Decay", "Decay=80",
                                        "Dry/Wet=70", "Size=50", "Effect Mode=2", "Ping Pong=1"});
    ASSERT_TRUE(saved.output.contains("\nsaved")) << saved.output;

    const auto read = runArdour(home, {kScripts.getChildFile("read-session.lua").getFullPathName(),
                                       session.getFullPathName(), "session", "Effect Mode"});
    ASSERT_TRUE(read.output.contains("\nread")) << read.output;
    for (const auto* line : {"control Decay=80\n", "control Dry/Wet=70\n", "control Size=50\n",
                             "control Effect Mode=2\n", "control Ping Pong=1\n", "control Pre Delay=18\n",
                             "control Character Preset=3\n", "control Output Level=1.2\n"})
        EXPECT_TRUE(read.output.contains(line)) << line << read.output;
    EXPECT_TRUE(read.output.contains("points Effect Mode: 0=Reverb, 1=Echo-1, 2=Echo-2, 3=Delay-1, 4=Delay-2\n"))
        << read.output;
    EXPECT_TRUE(read.output.contains("presets 46, unnamed 0\n")) << read.output;

    // What the plug-in itself plays after the reopened session ran with Decay's lane in Touch.
    const auto state = pluginStateIn(session);
    ASSERT_NE(state, nullptr);
    for (const auto& [id, value] : {std::pair{"decay", 80.0}, {"dryWet", 70.0}, {"size", 50.0}, {"effectMode", 2.0}})
        EXPECT_EQ(state->getChildByAttribute("id", id)->getDoubleAttribute("value"), value) << id;
    folder.deleteRecursively();
}
