#pragma once

#include "support/ProcessorHelpers.h"
#include "support/ScratchProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>

namespace juce
{
/** Lists print as their items in a failure message. */
inline void PrintTo(const StringArray& items, std::ostream* out)
{
    *out << "{" << items.joinIntoString(", ") << "}";
}
} // namespace juce

namespace vorn::test
{

/** Gives each test a scratch user profile (ScratchProfile), so the user preset folder is a scratch one, and builds
    the processor (whose construction scans that folder) afterwards. */
class ScratchHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!profile.begin())
            GTEST_SKIP() << ScratchProfile::reason;
        home = profile.folder();
        processor = std::make_unique<VornReverbAudioProcessor>();
    }

    void TearDown() override
    {
        processor.reset();
        profile.end();
    }

    juce::AudioProcessorValueTreeState& state() { return processor->parameters(); }
    PresetManager& manager() { return processor->presetManager; }
    float value(const juce::String& id) { return valueOf(state(), id); }

    /** Every parameter's value in real units, by identifier. */
    std::map<juce::String, float> snapshot()
    {
        std::map<juce::String, float> values;
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                values[ranged->getParameterID()] = value(ranged->getParameterID());
        return values;
    }

    /** Moves every parameter to a value of its own, away from the defaults and the factory programs. */
    void scramble()
    {
        int i = 0;
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost(0.13f + 0.021f * static_cast<float>(i++));
    }

    /** The preset folder, created, for tests that put files there by hand. */
    juce::File presetFolder()
    {
        const auto dir = PresetManager::userDir();
        EXPECT_TRUE(dir.createDirectory().wasOk());
        return dir;
    }

    juce::File home; // the folder the test owns (see ScratchProfile::folder)
    std::unique_ptr<VornReverbAudioProcessor> processor;

private:
    ScratchProfile profile;
};

/** Counts the change messages a broadcaster delivers. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter(juce::ChangeBroadcaster& b) : broadcaster(b)
    {
        broadcaster.dispatchPendingMessages(); // earlier messages are not ours
        broadcaster.addChangeListener(this);
    }

    ~ChangeCounter() override { broadcaster.removeChangeListener(this); }

    /** Messages delivered since the last call. */
    int take()
    {
        broadcaster.dispatchPendingMessages();
        const auto n = count;
        count = 0;
        return n;
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

} // namespace vorn::test
