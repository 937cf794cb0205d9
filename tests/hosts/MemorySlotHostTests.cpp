// Memory slots written on the panel travel with the plug-in state through a real VST3 host and back.
#include "editor/PluginEditor.h"
#include "hosts/BuiltVst3.h"
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Loads the built VST3 through the framework's VST3 format, and returns null unless the file
// describes exactly one plug-in; an instantiation error fails the calling test, but whatever
// instance was made is still returned.
std::unique_ptr<juce::AudioPluginInstance> loadHostedVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, vorn::test::builtVst3().getFullPathName());
    if (types.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = format.createInstanceFromDescription(*types[0], 48000.0, 512, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    return instance;
}

/** The framework's VST3 host keeps the plug-in's own state as the "IComponent" part of its wrapper. */
juce::MemoryBlock wrapAsHostState(const juce::MemoryBlock& pluginState)
{
    // The plug-in's state goes in base64 as the text of an "IComponent" child, which is the same
    // child unwrapHostState reads back out, so the two must agree on that tag.
    juce::XmlElement wrapper("VST3PluginState");
    wrapper.createNewChildElement("IComponent")->addTextElement(pluginState.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(wrapper, hostState);
    return hostState;
}

// An unreadable blob, or a wrapper with no "IComponent" child, gives an empty block, and the XML
// check after it then fails.
juce::MemoryBlock unwrapHostState(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock pluginState;
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary(hostState.getData(), int(hostState.getSize()));
    if (wrapper == nullptr)
        return pluginState;
    if (const auto* component = wrapper->getChildByName("IComponent"))
        pluginState.fromBase64Encoding(component->getAllSubText());
    return pluginState;
}

// Keyed by the editor's list of parameter ids in their plain units, so that whole settings compare
// at once and a mismatch names its id.
std::map<juce::String, float> valuesOf(VornReverbAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (const auto& id : VornReverbAudioProcessorEditor::allParamIds())
        values[id] = vorn::test::valueOf(processor.parameters(), id);
    return values;
}
} // namespace

TEST(MemorySlotsThroughTheHost, SlotsWrittenOnThePanelSurviveTheHostedVst3)
{
    // Slot 4 written on the panel of one instance, with a setting of its own.
    VornReverbAudioProcessor original;
    // Each parameter gets its own normalised value, 0.17 + 0.023 × i, so the 33rd is 0.17 + 0.736
    // = 0.906 and none reaches 1.
    int i = 0;
    for (auto* parameter : original.getParameters())
        parameter->setValueNotifyingHost(0.17f + 0.023f * float(i++));
    const auto written = valuesOf(original);

    {
        VornReverbAudioProcessorEditor editor(original);
        editor.stopTimer();
        VornReverbAudioProcessorEditor::NameAnswer answer;
        // The naming dialog is replaced so that nothing is shown: the callback it would get is
        // kept in answer and called by hand below.
        editor.askMemoryName = [&answer](const juce::String&, VornReverbAudioProcessorEditor::NameAnswer a)
        { answer = std::move(a); };
        // WRITE, digit 4 and ENTER store the current settings in slot 4, and the name asked for
        // then holds an ampersand and angle brackets, which the XML state has to escape and give
        // back unchanged.
        editor.writeKey.onClick();
        editor.digitKeys[4].onClick();
        editor.enterKey.onClick();
        ASSERT_TRUE(answer != nullptr);
        answer(1, "Chapel & Co <4>");
    }

    juce::MemoryBlock pluginState;
    original.getStateInformation(pluginState);

    // Into the VST3 as the framework's host loads it, and back out again.
    auto hosted = loadHostedVst3();
    ASSERT_NE(hosted, nullptr) << vorn::test::builtVst3().getFullPathName();
    const auto hostStateIn = wrapAsHostState(pluginState);
    hosted->setStateInformation(hostStateIn.getData(), int(hostStateIn.getSize()));
    juce::MemoryBlock hostState;
    hosted->getStateInformation(hostState);
    // The hosted instance is released before its state is unpacked, so only what the host kept
    // carries over.
    hosted.reset();

    const auto returned = unwrapHostState(hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(returned.getData(), int(returned.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PARAMETERS");
    EXPECT_EQ(xml->getStringAttribute("memory4_used"), "1");
    EXPECT_EQ(xml->getStringAttribute("memory4_name"), "Chapel & Co <4>");
    for (const auto& id : VornReverbAudioProcessorEditor::allParamIds())
    {
        ASSERT_TRUE(xml->hasAttribute("memory4_" + id)) << id;
        EXPECT_NEAR(xml->getDoubleAttribute("memory4_" + id), written.at(id), 1.0e-6) << id;
    }

    // A fresh instance restored from what the host kept recalls the slot on its panel.
    VornReverbAudioProcessor restored;
    restored.setStateInformation(returned.getData(), int(returned.getSize()));
    // Setting every parameter back to its default after the restore means that only the recalled
    // slot can bring the written values back; the check after it makes sure the defaults differ
    // from them.
    for (auto* parameter : restored.getParameters())
        parameter->setValueNotifyingHost(parameter->getDefaultValue());
    ASSERT_NE(valuesOf(restored), written);

    VornReverbAudioProcessorEditor editor(restored);
    editor.stopTimer();
    EXPECT_EQ(editor.memorySlotName(4), "Chapel & Co <4>");
    EXPECT_EQ(editor.memorySlotName(3), "EMPTY 3");
    // READ, digit 4 and ENTER recall slot 4 into the parameters.
    editor.readKey.onClick();
    editor.digitKeys[4].onClick();
    editor.enterKey.onClick();
    // The tolerance grows with the value's size: it is 1e-5 up to 1, and for a value of 44 it is
    // 4.4e-4.
    for (const auto& [id, value] : valuesOf(restored))
        EXPECT_NEAR(value, written.at(id), 1.0e-5f * std::max(1.0f, std::abs(value))) << id;
}
