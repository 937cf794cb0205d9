// The ten memory slots: properties on the root of the plug-in state, written with WRITE and read with READ.
#include "editor/PluginEditor.h"
#include "engine/ParameterIds.h"

#include "panel/DialogFocus.h"
#include "plugin/NumberText.h"

namespace
{
constexpr int kSlotCount = 10;

juce::String slotProperty(int slot, const juce::String& what)
{
    return "memory" + juce::String(slot) + "_" + what;
}

juce::String defaultSlotName(int slot)
{
    return "Memory " + juce::String(slot);
}
} // namespace

const juce::StringArray& VornReverbAudioProcessorEditor::allParamIds()
{
    static const juce::StringArray ids{
        vorn::ids::character,  vorn::ids::decay,      vorn::ids::modDepth,   vorn::ids::mix,
        vorn::ids::delayMix,   vorn::ids::delaySync,  vorn::ids::detune,     vorn::ids::dryWet,
        vorn::ids::earlyDelay, vorn::ids::earlyLevel, vorn::ids::effectMode, vorn::ids::highCut,
        vorn::ids::inputLink,  vorn::ids::k1,         vorn::ids::k2,         vorn::ids::lfoRate,
        vorn::ids::lowCut,     vorn::ids::lowTilt,    vorn::ids::outputGain, vorn::ids::pingPong,
        vorn::ids::predelay,   vorn::ids::preset,     vorn::ids::reverbTail, vorn::ids::routing,
        vorn::ids::rtHigh,     vorn::ids::rtLow,      vorn::ids::size,       vorn::ids::subDelay,
        vorn::ids::subLevel,   vorn::ids::t1,         vorn::ids::t2,         vorn::ids::vintageConv,
        vorn::ids::width};
    return ids;
}

void VornReverbAudioProcessorEditor::storeMemorySlot(int slot, const juce::String& name)
{
    auto& store = processorRef.parameters();
    auto state = store.copyState();

    // The copy takes every parameter's current value as the engine reads it: a value a host has just set may not
    // have reached the store's tree yet (the LV2 entry's ports pass theirs on a moment later), and replacing the
    // state with an older one would undo it. So only the root's slot properties change.
    for (const auto& id : allParamIds())
        if (const auto* raw = store.getRawParameterValue(id))
        {
            const auto value = static_cast<double>(raw->load());
            state.setProperty(slotProperty(slot, id), value, nullptr);
            if (auto parameter = state.getChildWithProperty("id", id); parameter.isValid())
                parameter.setProperty("value", value, nullptr);
        }

    const auto trimmed = name.trim();
    state.setProperty(slotProperty(slot, "used"), true, nullptr);
    state.setProperty(slotProperty(slot, "name"), trimmed.isNotEmpty() ? trimmed : defaultSlotName(slot), nullptr);
    store.replaceState(state);
}

void VornReverbAudioProcessorEditor::recallMemorySlot(int slot)
{
    const auto state = processorRef.parameters().copyState();

    if (!static_cast<bool>(state.getProperty(slotProperty(slot, "used"), false)))
        return;

    for (const auto& id : allParamIds())
    {
        const auto property = slotProperty(slot, id);

        if (state.hasProperty(property))
            setFloatParam(id, static_cast<float>(vorn::numberFrom(state.getProperty(property))));
    }
}

juce::String VornReverbAudioProcessorEditor::memorySlotName(int slot) const
{
    const auto& state = processorRef.parameters().state;

    if (static_cast<bool>(state.getProperty(slotProperty(slot, "used"), false)))
        return state.getProperty(slotProperty(slot, "name"), defaultSlotName(slot)).toString();

    return "EMPTY " + juce::String(slot);
}

void VornReverbAudioProcessorEditor::openNamingDialog(int slot)
{
    jassert(slot >= 0 && slot < kSlotCount);

    // A slot whose name begins with EMPTY would otherwise be offered under a name that reads as unwritten.
    auto prefill = memorySlotName(slot);
    if (prefill.startsWith("EMPTY"))
        prefill = defaultSlotName(slot);

    if (askMemoryName == nullptr)
        return;

    // The editor may close while the question is open; then the answer stores nothing.
    const juce::Component::SafePointer<VornReverbAudioProcessorEditor> editor(this);
    askMemoryName(prefill,
                  [editor, slot](int result, const juce::String& name)
                  {
                      if (result == 1 && editor != nullptr)
                          editor->storeMemorySlot(slot, name);
                  });
}

void VornReverbAudioProcessorEditor::askMemoryNameInAlertWindow(const juce::String& prefilledName, NameAnswer answer)
{
    // Owned by the modal manager, which deletes it once it is dismissed and its callback has run.
    auto* window = new juce::AlertWindow("Name memory slot", "Give this Vorn 77 memory a name.",
                                         juce::MessageBoxIconType::QuestionIcon, nullptr);
    window->addTextEditor("name", prefilledName, "Name", false);
    window->addButton("SAVE", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("CANCEL", 0, juce::KeyPress(juce::KeyPress::escapeKey));

    const juce::Component::SafePointer<juce::AlertWindow> open(window);
    auto dismissed = [open, answer = std::move(answer)](int result)
    {
        if (answer != nullptr)
            answer(result, open != nullptr ? open->getTextEditorContents("name") : juce::String());
    };

    window->enterModalState(true, juce::ModalCallbackFunction::create(std::move(dismissed)), true);

    // Typing goes straight into the name, replacing the one offered.
    vorn::focusTextField(*window, "name");
}
