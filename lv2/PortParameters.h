#pragma once

#include "engine/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace vorn::lv2
{
/** The parameters as the host's control ports. The host owns a port's value; the plug-in takes a value when the
    port changes, at the start of the run that sees it, as the VST3 host's automation arrives with a block.

    The audio thread neither allocates nor locks: it writes the value where the processor reads it (the parameter
    and its raw value) and leaves a flag. On the message thread a timer then tells the parameter store's tree and the
    parameter's listeners (the panel's switches, the UI's report to the host), which the framework would do under
    its locks. */
class PortParameters : private juce::Timer
{
public:
    explicit PortParameters(juce::AudioProcessorValueTreeState& store);
    ~PortParameters() override;

    /** Connects the control port of the parameter at `index` of the table (a null port is left alone). */
    void connect(std::size_t index, const float* port) noexcept { ports[index] = port; }

    /** Audio thread: applies every port whose value changed since the last run (every port after
        applyEveryPortAtNextRun(), none after takePortsAsTheyStand()). */
    void applyChangedPorts() noexcept;

    /** The next run applies every port: after a state the host restores, its port values hold. A host sends them
        before the state (Ardour loading a session) or after it (a preset), and they are the same values. */
    void applyEveryPortAtNextRun() noexcept { nextRun.store(NextRun::applyEvery); }

    /** The next run takes the ports' values as they stand without applying them: after state whose values the
        host's ports do not carry (a session saved before the plug-in had control ports), the host's defaults must
        not replace what was restored. Until a UI reports the plug-in's values back, the host shows its own. */
    void takePortsAsTheyStand() noexcept;

    /** True from takePortsAsTheyStand() until a UI has reported the plug-in's values to the host. */
    bool hostOutOfStep() const noexcept { return outOfStep.load(); }
    void markHostInStep() noexcept { outOfStep.store(false); }

    /** The value the plug-in plays for the parameter at `index`, in its own units. */
    float valueOf(std::size_t index) const noexcept { return raw[index]->load(); }

    /** True while the message thread tells listeners of a value that came from the host: a UI must not report
        it back as a change of its own. */
    bool isNotifyingHostChange() const noexcept { return notifyingHostChange; }

    /** Message thread: passes on at once what the timer would pass on next. */
    void flushToStore();

private:
    void timerCallback() override { flushToStore(); }

    juce::AudioProcessorValueTreeState& store;
    std::array<juce::RangedAudioParameter*, kParameterCount> parameters{};
    std::array<std::atomic<float>*, kParameterCount> raw{};
    std::array<const float*, kParameterCount> ports{};
    std::array<float, kParameterCount> lastPortValues{}; // audio thread only
    std::array<std::atomic<bool>, kParameterCount> changedByHost{};
    enum class NextRun
    {
        applyChanged,
        applyEvery,
        takeAsTheyStand
    };
    std::atomic<NextRun> nextRun{NextRun::applyChanged};
    std::atomic<bool> anyChangedByHost{false}, outOfStep{false};
    bool notifyingHostChange = false; // message thread only
};
} // namespace vorn::lv2
