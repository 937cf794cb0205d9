#include "lv2/PortParameters.h"

#include <cmath>

namespace vorn::lv2
{
namespace
{
/** How often the message thread passes the host's changes on to the store's tree and listeners. */
constexpr int kFlushIntervalMs = 30;

/** The parameter store as the listener to its own tree, which it is privately (a C-style cast reaches a private
    base). The store sets a parameter when a value in its tree changes; a value that came from a port is set already,
    and the store setting it once more, to the value the tree was given, could undo a newer one. */
juce::ValueTree::Listener* treeListenerOf(juce::AudioProcessorValueTreeState& store)
{
    return (juce::ValueTree::Listener*)&store;
}
} // namespace

PortParameters::PortParameters(juce::AudioProcessorValueTreeState& parameterStore) : store(parameterStore)
{
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        parameters[i] = store.getParameter(kParameterTable[i].id);
        raw[i] = store.getRawParameterValue(kParameterTable[i].id);
        jassert(parameters[i] != nullptr && raw[i] != nullptr);
        lastPortValues[i] = raw[i]->load();
    }
    startTimer(kFlushIntervalMs);
}

PortParameters::~PortParameters()
{
    stopTimer();
}

void PortParameters::applyChangedPorts() noexcept
{
    const auto mode = nextRun.exchange(NextRun::applyChanged);
    bool changed = false;

    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        if (ports[i] == nullptr)
            continue;
        const auto value = *ports[i];
        if (std::isnan(value) || (value == lastPortValues[i] && mode != NextRun::applyEvery))
            continue;
        lastPortValues[i] = value;
        if (mode == NextRun::takeAsTheyStand)
            continue;

        // As the framework would hold it: limited to the range and snapped to the step.
        auto& parameter = *parameters[i];
        const auto normalised = parameter.convertTo0to1(value);
        parameter.setValue(normalised);
        raw[i]->store(parameter.convertFrom0to1(normalised));
        changedByHost[i].store(true);
        changed = true;
    }

    if (changed)
        anyChangedByHost.store(true);
}

void PortParameters::takePortsAsTheyStand() noexcept
{
    nextRun.store(NextRun::takeAsTheyStand);
    outOfStep.store(true);
}

void PortParameters::flushToStore()
{
    if (!anyChangedByHost.exchange(false))
        return;

    const juce::ScopedValueSetter<bool> fromHost(notifyingHostChange, true);
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        if (!changedByHost[i].exchange(false))
            continue;

        // The tree keeps what a memory slot's copy of the state and a saved state hold.
        const auto value = raw[i]->load();
        auto child = store.state.getChildWithProperty("id", kParameterTable[i].id);
        if (child.isValid())
            child.setPropertyExcludingListener(treeListenerOf(store), "value", value, nullptr);
        parameters[i]->sendValueChangedMessageToListeners(parameters[i]->convertTo0to1(value));
    }
}
} // namespace vorn::lv2
