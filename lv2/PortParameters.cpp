#include "lv2/PortParameters.h"

#include <cmath>

namespace vorn::lv2
{
namespace
{
/** How often the message thread passes the host's changes on to the store's tree and listeners. */
constexpr int kFlushIntervalMs = 30;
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

        // The tree keeps what a saved state holds; the value equals the raw one already, so the store passes it
        // over without setting the parameter again.
        const auto value = raw[i]->load();
        auto child = store.state.getChildWithProperty("id", kParameterTable[i].id);
        if (child.isValid())
            child.setProperty("value", value, nullptr);
        parameters[i]->sendValueChangedMessageToListeners(parameters[i]->convertTo0to1(value));
    }
}
} // namespace vorn::lv2
