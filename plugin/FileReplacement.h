#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{
/** Moves a finished file over its target in one step, so that readers see the old file or the new one and a failure
    leaves both as they were. False when the target could not be replaced. */
bool replaceFileAtomically(const juce::File& written, const juce::File& target);
} // namespace vorn
