#pragma once

#include "lv2/Lv2Instance.h"

#include <lv2/ui/ui.h>

#include <array>
#include <atomic>
#include <memory>

namespace vorn::lv2
{
/** The panel as the plug-in's LV2 UI: the editor of the instance the host hands over (instance-access), embedded
    in the host's window (ui:parent) and driven by the host's idle calls.

    What the user changes on the panel goes to the host through the write function, so that the host's controls
    follow and its automation records it; a gesture (a key held, a drag) is a touch where the host offers ui:touch.
    The host's own changes reach the processor through the ports on the next run, and the panel reads the
    processor; port_event keeps the UI's picture of the host's values, so that it never sends a value back. A host
    may refuse a value the panel wrote (Ardour does while a control's automation plays): the port then keeps its
    value, the run sees no change, and so the value the host answers with is set here. */
class Lv2Ui : private juce::Component, private juce::ComponentListener, private juce::AudioProcessorListener
{
public:
    Lv2Ui(Lv2Instance& plugin, LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget parent,
          const LV2UI_Resize* hostResize, const LV2UI_Touch* touch, LV2UI_Widget* widget);
    ~Lv2Ui() override;

    /** The host tells the value of a port (format 0: a float). */
    void portEvent(uint32_t port, uint32_t size, uint32_t format, const void* buffer);

    /** The host's idle call: the framework's pending events, then what the panel changed. */
    int idle();

    /** The host resizes the window. */
    int resizeFromHost(int width, int height);

private:
    void resized() override;
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    void componentMovedOrResized(juce::Component& component, bool moved, bool wasResized) override;

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float normalised) override;
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override;
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    /** Sends the host every value the plug-in changed that the host does not hold yet. Message thread only. */
    void reportChanges();
    void touch(int index, bool grabbed);
    void requestHostResize();

    HostDrivenMessageLoop eventLoop;
    Lv2Instance& plugin;
    VornReverbAudioProcessor& processor;
    LV2UI_Write_Function write;
    LV2UI_Controller controller;
    const LV2UI_Resize* hostResize;
    const LV2UI_Touch* hostTouch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    std::array<float, kParameterCount> hostValues{};                 // NaN until the host tells
    std::array<float, kParameterCount> awaitingAnswer{};             // a value written, until the host tells again
    std::array<std::atomic<float>, kParameterCount> changedValues{}; // the plug-in's changes, in its own units
    std::array<std::atomic<bool>, kParameterCount> changed{};
    bool resizingFromHost = false;
};
} // namespace vorn::lv2
