#pragma once

#include "lv2/PortParameters.h"
#include "plugin/PluginProcessor.h"

namespace vorn::lv2
{
/** The processor's state blob (as getStateInformation writes it) with every parameter at the value the plug-in
    plays: a value that came through a port just now has not reached the parameter store's tree yet. */
juce::MemoryBlock stateBlobOf(VornReverbAudioProcessor& processor, const PortParameters& ports);
} // namespace vorn::lv2
