/*
 * Runs the reverb processor as an LV2 plug-in instance. The constructor maps every URID, builds
 * the processor and prepares it once, then creates the port-to-parameter bridge and program
 * selection, so that activate, deactivate and run never allocate. Each run reads tempo events into
 * the play head, applies changed control ports, and passes the audio through a stereo scratch
 * buffer in pieces no larger than the prepared block. Save stores the processor's state as base64
 * text, plus a mark when the host's ports match it. Restore reads that state back and chooses how
 * the next run treats the ports.
 */
#include "lv2/Lv2Instance.h"

#include "lv2/StateBlob.h"

#include <lv2/atom/util.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstring>

namespace vorn::lv2
{
namespace
{
// The plug-in URI is kept as a juce::String so the state keys can be built from it with suffixes
// appended.
const juce::String kPluginUri{JucePlugin_LV2URI};
} // namespace

/** A number from an atom of any numeric type a host may send (looked up without mapping anything), or 0. */
double Lv2Instance::numberIn(const LV2_Atom* atom) const noexcept
{
    // A null atom, meaning the property was absent from the object, gives 0, which readEvents
    // treats as no tempo.
    if (atom == nullptr)
        return 0.0;
    if (atom->type == urids.atomFloat)
        return reinterpret_cast<const LV2_Atom_Float*>(atom)->body;
    if (atom->type == urids.atomDouble)
        return reinterpret_cast<const LV2_Atom_Double*>(atom)->body;
    if (atom->type == urids.atomInt)
        return reinterpret_cast<const LV2_Atom_Int*>(atom)->body;
    if (atom->type == urids.atomLong)
        return double(reinterpret_cast<const LV2_Atom_Long*>(atom)->body);
    return 0.0;
}

// Only the tempo is reported, and only after a positive one has arrived; every other position
// field stays unset.
juce::Optional<juce::AudioPlayHead::PositionInfo> EventPlayHead::getPosition() const
{
    PositionInfo info;
    if (bpm > 0.0)
        info.setBpm(bpm);
    return info;
}

// The block size is clamped to at least 1 so that each piece in run's loop advances by at least
// one frame.
Lv2Instance::Lv2Instance(double rate, int maxBlock, const LV2_URID_Map& uridMap)
    : sampleRate(rate), maxBlockSize(std::max(1, maxBlock)), map(uridMap)
{
    // All URIDs are mapped here, off the audio thread; run and the state calls only compare
    // against them.
    const auto mapped = [this](const char* uri) { return map.map(map.handle, uri); };
    urids.atomString = mapped(LV2_ATOM__String);
    urids.atomInt = mapped(LV2_ATOM__Int);
    urids.atomFloat = mapped(LV2_ATOM__Float);
    urids.atomDouble = mapped(LV2_ATOM__Double);
    urids.atomLong = mapped(LV2_ATOM__Long);
    urids.atomSequence = mapped(LV2_ATOM__Sequence);
    urids.atomObject = mapped(LV2_ATOM__Object);
    urids.atomBlank = mapped(LV2_ATOM__Blank);
    urids.timePosition = mapped(LV2_TIME__Position);
    urids.timeBeatsPerMinute = mapped(LV2_TIME__beatsPerMinute);
    // The state keys are the plug-in URI with the suffixes from PortLayout.h appended.
    urids.stateString = mapped((kPluginUri + kStateSuffix).toRawUTF8());
    urids.controlPorts = mapped((kPluginUri + kPortsSuffix).toRawUTF8());
    urids.program = mapped((kPluginUri + kProgramSuffix).toRawUTF8());

    // The wrapper type is set only around this construction, so the processor sees itself as LV2
    // and no later construction inherits the tag.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_LV2);
    processor = std::make_unique<VornReverbAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    processor->setPlayHead(&playHead);
    processor->setRateAndBufferSizeDetails(sampleRate, maxBlockSize);
    // Prepared once, here: a host may activate and deactivate on its audio thread (Ardour does, around an export),
    // where nothing may allocate.
    processor->prepareToPlay(sampleRate, maxBlockSize);
    portParameters = std::make_unique<PortParameters>(processor->parameters());
    programFromHost = std::make_unique<ProgramFromHost>(processor->presetManager);
    // The scratch buffer is two channels of maxBlockSize frames, sized here so that run never
    // allocates.
    audio.setSize(2, maxBlockSize);
}

// The helpers that hold references into the processor's parameter store and preset manager are
// released before the processor itself.
Lv2Instance::~Lv2Instance()
{
    programFromHost.reset();
    portParameters.reset();
    processor.reset();
}

void Lv2Instance::connect(uint32_t port, void* data) noexcept
{
    switch (port)
    {
    case kAudioIn1:
    case kAudioIn2:
        // Subtracting the first index of each pair gives channel 0 or 1.
        inputs[port - kAudioIn1] = static_cast<const float*>(data);
        return;
    case kAudioOut1:
    case kAudioOut2:
        outputs[port - kAudioOut1] = static_cast<float*>(data);
        return;
    case kEventsIn:
        eventsIn = static_cast<const LV2_Atom_Sequence*>(data);
        return;
    case kEventsOut:
        eventsOut = static_cast<LV2_Atom_Sequence*>(data);
        return;
    case kLatency:
        latency = static_cast<float*>(data);
        return;
    case kFreeWheeling:
        freeWheeling = static_cast<const float*>(data);
        return;
    case kEnabled:
        enabled = static_cast<const float*>(data);
        return;
    default:
        // Any other port maps to a parameter table index; a result of kParameterCount means the
        // port carries no parameter and is ignored.
        if (const auto index = parameterOfPort(port); index < kParameterCount)
            portParameters->connect(index, static_cast<const float*>(data));
        return;
    }
}

void Lv2Instance::activate()
{
    // The flag is read by the UI through isActive, to decide whether it must set the host's values
    // itself.
    active = true;
}

void Lv2Instance::deactivate()
{
    active = false;
    processor->releaseResources(); // clears the engine's lines: an activation starts from silence
}

void Lv2Instance::readEvents() noexcept
{
    // With no sequence connected, or a buffer of another type, the tempo stays at the last value
    // received.
    if (eventsIn == nullptr || eventsIn->atom.type != urids.atomSequence)
        return;

    LV2_ATOM_SEQUENCE_FOREACH(eventsIn, event)
    {
        const auto& body = event->body;
        // A time:Position may arrive as an Object or a Blank atom; every other event is skipped.
        if (body.type != urids.atomObject && body.type != urids.atomBlank)
            continue;
        const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&body);
        if (object->body.otype != urids.timePosition)
            continue;
        const LV2_Atom* beatsPerMinute = nullptr;
        lv2_atom_object_get(object, urids.timeBeatsPerMinute, &beatsPerMinute, 0);
        // A Position without beatsPerMinute, or with a value of zero or less, keeps the previous
        // tempo.
        if (const auto bpm = numberIn(beatsPerMinute); bpm > 0.0)
            playHead.setBpm(bpm);
    }
}

void Lv2Instance::writeEmptyEvents() noexcept
{
    // On entry, atom.size holds the capacity the host offers. If it is smaller than a sequence
    // header, nothing is written; otherwise setting the size to just the header leaves an empty
    // sequence.
    if (eventsOut == nullptr || eventsOut->atom.size < sizeof(LV2_Atom_Sequence_Body))
        return;
    eventsOut->atom.type = urids.atomSequence;
    eventsOut->atom.size = sizeof(LV2_Atom_Sequence_Body);
    eventsOut->body.unit = 0;
    eventsOut->body.pad = 0;
}

void Lv2Instance::run(uint32_t numFrames) noexcept
{
    readEvents();
    writeEmptyEvents();
    // Port changes are applied before processing, so this block already hears them.
    portParameters->applyChangedPorts();
    // A freewheel value above 0.5 counts as on; an unconnected port means realtime. The latency
    // port is always reported as 0.
    processor->setNonRealtime(freeWheeling != nullptr && *freeWheeling > 0.5f);
    if (latency != nullptr)
        *latency = 0.0f;

    // An unconnected enable port means enabled.
    const bool isEnabled = enabled == nullptr || *enabled > 0.5f;

    // A host keeps within the largest block it announced; one that does not is served in pieces of that size.
    for (uint32_t start = 0; start < numFrames;)
    {
        // For example, 10000 frames with a block size of 4096 are processed as pieces of 4096,
        // 4096 and 1808.
        const auto count = int(std::min<uint32_t>(numFrames - start, uint32_t(maxBlockSize)));
        for (int ch = 0; ch < 2; ++ch)
        {
            // An unconnected input is processed as silence.
            if (inputs[size_t(ch)] != nullptr)
                audio.copyFrom(ch, 0, inputs[size_t(ch)] + start, count);
            else
                audio.clear(ch, 0, count);
        }

        // The block wraps the scratch channels without copying, sized to this piece, so the
        // processor sees exactly count frames.
        juce::AudioBuffer<float> block(audio.getArrayOfWritePointers(), 2, count);
        if (isEnabled)
            processor->processBlock(block, noMidi);
        else
            processor->processBlockBypassed(block, noMidi);

        // Output goes at the same offset as the input was taken from; an unconnected output is
        // skipped.
        for (int ch = 0; ch < 2; ++ch)
            if (auto* out = outputs[size_t(ch)])
                std::copy(block.getReadPointer(ch), block.getReadPointer(ch) + count, out + start);
        start += uint32_t(count);
    }
}

LV2_State_Status Lv2Instance::save(LV2_State_Store_Function store, LV2_State_Handle handle)
{
    // The state is base64 text, stored with its terminating NUL, which is why the size is one more
    // than the text's bytes.
    const auto text = stateBlobOf(*processor, *portParameters).toBase64Encoding();
    const auto flags = uint32_t(LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // On a failed store, or while the host's ports are out of step, this returns before writing
    // the mark, so the mark exists only when the ports match the state.
    if (const auto status =
            store(handle, urids.stateString, text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, urids.atomString, flags);
        status != LV2_STATE_SUCCESS || portParameters->hostOutOfStep())
        return status;

    // The mark says that the host's port values, saved beside this state, are the plug-in's own. Without it (the
    // host has not learnt the values of an older session yet) the state alone holds when it is restored.
    const int32_t withPorts = 1;
    return store(handle, urids.controlPorts, &withPorts, sizeof withPorts, urids.atomInt, flags);
}

LV2_State_Status Lv2Instance::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // One of the bundle's presets: its ports carry the program, which the panel then names.
    if (const auto* name = static_cast<const char*>(retrieve(handle, urids.program, &size, &type, &flags));
        name != nullptr && type == urids.atomString)
        programFromHost->select(juce::String::fromUTF8(name, int(strnlen(name, size))));

    // A preset that sets ports only (ours), or the earlier bundle's nameless program, carries no state blob.
    const auto* text = static_cast<const char*>(retrieve(handle, urids.stateString, &size, &type, &flags));
    // With no blob, only the program selection above applies.
    if (text == nullptr || type != urids.atomString)
        return LV2_STATE_SUCCESS;

    juce::MemoryBlock blob;
    if (!blob.fromBase64Encoding(juce::String::fromUTF8(text, int(strnlen(text, size)))))
        return LV2_STATE_SUCCESS; // unreadable: ignored, the plug-in keeps what it has
    processor->setStateInformation(blob.getData(), int(blob.getSize()));

    // With the mark, the next run applies every port value. Without it, the next run only records
    // the ports as they stand, and the host is marked out of step so the UI sends it the plug-in's
    // values.
    if (retrieve(handle, urids.controlPorts, &size, &type, &flags) != nullptr)
        portParameters->applyEveryPortAtNextRun();
    else
        portParameters->takePortsAsTheyStand();
    return LV2_STATE_SUCCESS;
}
} // namespace vorn::lv2
