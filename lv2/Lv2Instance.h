#pragma once

#include "lv2/PortLayout.h"
#include "lv2/PortParameters.h"
#include "lv2/ProgramFromHost.h"
#include "plugin/PluginProcessor.h"

#include "lv2/MessageLoop.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <memory>

namespace vorn::lv2
{
/** The tempo a host sends as time:Position events, for the processor's synced delays. */
class EventPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;
    void setBpm(double beatsPerMinute) noexcept { bpm = beatsPerMinute; }

private:
    double bpm = 0.0; // 0 until the host has sent one
};

/** One instance of the plug-in in an LV2 host: the processor behind the ports of PortLayout.h. */
class Lv2Instance
{
public:
    Lv2Instance(double sampleRate, int maxBlockSize, const LV2_URID_Map& map);
    ~Lv2Instance();

    void connect(uint32_t port, void* data) noexcept;
    void activate();
    void run(uint32_t numFrames) noexcept;
    void deactivate();

    /** The state extension: the processor's state blob (as the earlier bundle saved it) and the mark that the
        host's control ports hold the same values. */
    LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle handle);
    LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle);

    VornReverbAudioProcessor& getProcessor() noexcept { return *processor; }
    PortParameters& getPortParameters() noexcept { return *portParameters; }
    bool isActive() const noexcept { return active; }

private:
    void readEvents() noexcept;
    double numberIn(const LV2_Atom* atom) const noexcept;
    void writeEmptyEvents() noexcept;

    juce::ScopedJuceInitialiser_GUI framework;
    InstanceMessageThread messageThread;

    const double sampleRate;
    const int maxBlockSize;
    LV2_URID_Map map;
    struct Urids
    {
        LV2_URID atomString, atomInt, atomFloat, atomDouble, atomLong, atomSequence, atomObject, atomBlank;
        LV2_URID timePosition, timeBeatsPerMinute;
        LV2_URID stateString, controlPorts, program;
    } urids{};

    std::unique_ptr<VornReverbAudioProcessor> processor;
    std::unique_ptr<PortParameters> portParameters;
    std::unique_ptr<ProgramFromHost> programFromHost;
    EventPlayHead playHead;
    juce::AudioBuffer<float> audio;
    juce::MidiBuffer noMidi;
    std::atomic<bool> active{false};

    std::array<const float*, 2> inputs{};
    std::array<float*, 2> outputs{};
    const LV2_Atom_Sequence* eventsIn = nullptr;
    LV2_Atom_Sequence* eventsOut = nullptr;
    float* latency = nullptr;
    const float* freeWheeling = nullptr;
    const float* enabled = nullptr;
};
} // namespace vorn::lv2
