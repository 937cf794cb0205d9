/*
 * Embeds the processor's editor in the host's parent window and keeps the host's controls and the
 * processor's parameters in step. Parameter changes reported by the processor listener are held in
 * per-parameter atomics and sent through the host's write function, always on the message thread:
 * at once for the panel's own changes, otherwise at the next idle. portEvent records each value
 * the host tells, so unchanged values are never sent back; when the host refused a written value,
 * or the instance is inactive, it sets the host's value on the parameter. Size changes flow both
 * ways, and a flag stops a host resize from being echoed back.
 */
#include "lv2/Lv2Ui.h"

#include <cmath>
#include <limits>
#include <utility>

namespace vorn::lv2
{
Lv2Ui::Lv2Ui(Lv2Instance& instance, LV2UI_Write_Function writeFunction, LV2UI_Controller hostController,
             LV2UI_Widget parent, const LV2UI_Resize* resizeFeature, const LV2UI_Touch* touchFeature,
             LV2UI_Widget* widget)
    : plugin(instance)
    , processor(instance.getProcessor())
    , write(writeFunction)
    , controller(hostController)
    , hostResize(resizeFeature)
    , hostTouch(touchFeature)
{
    // NaN compares unequal to every value, so each parameter's first change is always sent and no
    // answer is awaited yet.
    hostValues.fill(std::numeric_limits<float>::quiet_NaN());
    awaitingAnswer.fill(std::numeric_limits<float>::quiet_NaN());

    editor.reset(processor.createEditorIfNeeded());
    jassert(editor != nullptr);
    setSize(editor->getWidth(), editor->getHeight());
    addAndMakeVisible(*editor);
    setOpaque(true);
    // The component stays hidden while it is attached to the host's parent, and is shown only
    // after its handle has been given to the host.
    setVisible(false);
    addToDesktop(0, parent);
    editor->addComponentListener(this);
    processor.addListener(this);
    *widget = getWindowHandle();
    setVisible(true);
    requestHostResize();
}

Lv2Ui::~Lv2Ui()
{
    processor.removeListener(this);
    editor->removeComponentListener(this);
    processor.editorBeingDeleted(editor.get());
    editor.reset();
}

void Lv2Ui::portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    const auto index = parameterOfPort(port);
    // Only float events for parameter ports are taken; any other event is ignored.
    if (index >= kParameterCount || format != 0 || size != sizeof(float) || buffer == nullptr)
        return;
    const auto value = *static_cast<const float*>(buffer);
    hostValues[index] = value;
    // Exchanging with NaN clears the awaited value, so only the first answer after a write is
    // compared with it.
    const auto written = std::exchange(awaitingAnswer[index], std::numeric_limits<float>::quiet_NaN());

    // The host's value is set here when the host refused the one the panel wrote, and when the host does not run the
    // plug-in (which would take it from the port), so that the panel shows it.
    const bool refused = !std::isnan(written) && value != written;
    // The value is set only if it differs from the current one. The resulting parameter callback
    // records it, and reportChanges then finds it equal to hostValues and writes nothing back.
    if (refused || !plugin.isActive())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[int(index)]))
            if (ranged->convertFrom0to1(ranged->getValue()) != value)
                ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
}

int Lv2Ui::idle()
{
    eventLoop.processPendingEvents();

    // After a session saved before the plug-in had control ports, the host shows its defaults: the first idle
    // after the host has told its values sends the plug-in's own.
    auto& ports = plugin.getPortParameters();
    // This happens after a restore without the ports mark: every parameter is queued, so the host
    // learns the plug-in's values.
    if (ports.hostOutOfStep())
    {
        for (std::size_t i = 0; i < kParameterCount; ++i)
        {
            changedValues[i].store(ports.valueOf(i));
            changed[i].store(true);
        }
        ports.markHostInStep();
    }
    reportChanges();
    // Returning 0 tells the host the UI is still open.
    return 0;
}

int Lv2Ui::resizeFromHost(int width, int height)
{
    // The flag keeps componentMovedOrResized from asking the host to resize again.
    const juce::ScopedValueSetter<bool> fromHost(resizingFromHost, true);
    setSize(width, height);
    return 0;
}

void Lv2Ui::resized()
{
    const juce::ScopedValueSetter<bool> fromHost(resizingFromHost, true);
    if (editor != nullptr)
        editor->setBoundsConstrained(getLocalBounds());
}

void Lv2Ui::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // Only a resize the editor made itself is passed on to the host.
    if (wasResized && !resizingFromHost)
        requestHostResize();
}

void Lv2Ui::requestHostResize()
{
    setSize(editor->getWidth(), editor->getHeight());
    if (hostResize != nullptr && hostResize->ui_resize != nullptr)
        hostResize->ui_resize(hostResize->handle, getWidth(), getHeight());
}

void Lv2Ui::audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised)
{
    // Changes that PortParameters is passing on from the host's ports are not written back to the
    // host.
    if (index < 0 || size_t(index) >= kParameterCount || plugin.getPortParameters().isNotifyingHostChange())
        return;
    auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
    if (parameter == nullptr)
        return;

    changedValues[size_t(index)].store(parameter->convertFrom0to1(normalised));
    changed[size_t(index)].store(true);

    // From the panel (the message thread) at once; from elsewhere (a state the host restores) at the next idle.
    if (juce::MessageManager::existsAndIsCurrentThread())
        reportChanges();
}

void Lv2Ui::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index)
{
    touch(index, true);
}

void Lv2Ui::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index)
{
    reportChanges();
    touch(index, false);
}

void Lv2Ui::touch(int index, bool grabbed)
{
    // A touch is sent only if the host offers it and the call is on the message thread.
    if (hostTouch != nullptr && hostTouch->touch != nullptr && index >= 0 && size_t(index) < kParameterCount &&
        juce::MessageManager::existsAndIsCurrentThread())
        hostTouch->touch(hostTouch->handle, portOfParameter(size_t(index)), grabbed);
}

void Lv2Ui::reportChanges()
{
    for (std::size_t i = 0; i < kParameterCount; ++i)
    {
        if (!changed[i].exchange(false))
            continue;
        const auto value = changedValues[i].load();
        // For example, if the host already told 0.5 and the change is 0.5, nothing is written.
        if (value == hostValues[i])
            continue;
        hostValues[i] = value;
        awaitingAnswer[i] = value;
        write(controller, portOfParameter(i), sizeof(float), 0, &value);
    }
}
} // namespace vorn::lv2
