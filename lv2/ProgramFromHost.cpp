/*
 * Hands a program name from any non-audio thread to the message thread. select stores it under a
 * lock and starts a one-millisecond timer, whose callback takes the name, clears it and makes the
 * matching library entry current.
 */
#include "lv2/ProgramFromHost.h"

#include <utility>

namespace vorn::lv2
{
void ProgramFromHost::select(const juce::String& name)
{
    {
        const juce::ScopedLock hold(lock);
        pending = name;
    }
    // A second select before the timer fires overwrites the pending name and restarts the timer,
    // so only the last name is applied.
    startTimer(1);
}

void ProgramFromHost::timerCallback()
{
    stopTimer();
    juce::String name;
    {
        const juce::ScopedLock hold(lock);
        name = std::exchange(pending, {});
    }

    for (size_t i = 0; i < programs.entries.size(); ++i)
        if (programs.entries[i].factoryIndex >= 0 && programs.entries[i].name == name)
        {
            programs.current = int(i);
            programs.sendChangeMessage();
            return;
        }
}
} // namespace vorn::lv2
