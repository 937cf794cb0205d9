#pragma once

#include "plugin/PresetManager.h"

#include <juce_events/juce_events.h>

namespace vorn::lv2
{
/** A factory program a host loaded as one of the bundle's presets: the preset sets the ports, and this selects the
    program in the program library as well, so that the panel shows its name, on the message thread. */
class ProgramFromHost : private juce::Timer
{
public:
    explicit ProgramFromHost(PresetManager& library) : programs(library) {}
    ~ProgramFromHost() override { stopTimer(); }

    /** Any thread but the audio thread: the factory program of this name becomes the current one. */
    void select(const juce::String& name);

private:
    void timerCallback() override;

    PresetManager& programs;
    juce::CriticalSection lock;
    juce::String pending;
};
} // namespace vorn::lv2
