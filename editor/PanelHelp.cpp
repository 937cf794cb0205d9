// What the panel tells a user who hovers over a control (tooltips) and a screen reader (titles and values).
#include "editor/ParameterText.h"
#include "editor/PluginEditor.h"
#include "engine/ParameterIds.h"

namespace
{
// Returns a reference into the parameter table, not a copy, because the value lambdas below keep
// hold of it. An unknown id stops debug builds at the assertion; release builds fall back to the
// table's first entry.
const vorn::ParameterInfo& infoFor(const char* id)
{
    const auto* info = vorn::findParameter(id);
    jassert(info != nullptr);
    return info != nullptr ? *info : vorn::kParameterTable[0];
}

// Each entry pairs the title a screen reader announces with the tooltip text shown on hover.
struct KeyHelp
{
    const char* title;
    const char* tooltip;
};

// The order follows modeKeys, which are modes 1 to 4 (ECHO 1, ECHO 2, DELAY 1, DELAY 2). The loop
// below indexes this array by key position, so modeKeys must not outnumber these four entries.
constexpr KeyHelp kModeHelp[] = {
    {"Echo 1", "ECHO 1: one echo line, T1, repeating with feedback K1. Selects T1 for editing."},
    {"Echo 2", "ECHO 2: two echo lines, T1 and T2, with feedbacks K1 and K2. Selects T1 for editing."},
    {"Delay 1", "DELAY 1: one plain delay, T1, without repeats. Selects T1 for editing."},
    {"Delay 2", "DELAY 2: two plain delays, T1 and T2, without repeats. Selects T1 for editing."},
};

// Indexed by position in programKeys. The key at index i has its LED lit only in reverb mode with
// preset i.
constexpr const char* kProgramNames[] = {"Chamber", "Broadcast", "Wide", "Luxe"};

// Indexed by display number, the same number a matrix slot's display field holds: 0 reverb time, 1
// level, 2 delay, 3 dry/wet.
constexpr KeyHelp kDisplayHelp[] = {
    {"Reverb time display", "SEC: the reverb time in seconds (0.4 to 9.9 s). Double-click to type a value."},
    {"Level display", "LEVEL: the output level, or the value of the selected parameter that has no display of its own. "
                      "Double-click to type a value."},
    {"Delay display",
     "DELAY: the pre-delay in ms, or the selected delay time (T1, T2, E.RFL and SUB REV delays). Double-click to "
     "type a value."},
    {"Dry/wet display", "DRY / WET: the balance of dry and processed sound in % (0 to 100). Double-click to type a "
                        "value."},
};

// Lamps light when the input peak reaches about -28, -20, -10 and -2 dBFS.
constexpr const char* kLampLevels[] = {"-28", "-20", "-10", "-2"};
/** What a hovering user and a screen reader learn of a key. */
void describe(vorn_panel::PanelKey& key, const juce::String& title, const juce::String& tooltip,
              std::function<juce::String()> value)
{
    key.setTitle(title);
    key.setTooltip(tooltip);
    // The function itself is stored, not its result, so each later read of describeValue reports
    // the state at that moment.
    key.describeValue = std::move(value);
}
} // namespace

void VornReverbAudioProcessorEditor::describeControls()
{
    // The editor's own title names the whole panel for a screen reader.
    setTitle("Vorn 77 NL front panel");

    const auto& table = vorn::matrixTable();

    for (size_t i = 0; i < matrixKeys.size(); ++i)
    {
        const juce::String id(table[i].paramId);

        // The matrix table has a blank row with an empty parameter id. Its key gets no title,
        // tooltip or value.
        if (id.isEmpty())
            continue;

        const auto& info = infoFor(table[i].paramId);
        auto& key = matrixKeys[i];
        describe(key, info.name,
                 (key.getLine1() + " " + key.getLine2()).trim() + ": " + info.name + ", " + vorn::rangeInWords(info) +
                     ". Click to select it, then key in a value and press ENTER (or type it on the computer "
                     "keyboard); or drag the key up or down.",
                 [this, &info, &key, id]
                 {
                     auto text = vorn::valueWithUnit(info, currentParamValue(id));

                     // Gating wins over selection: a selected key that the current mode gates
                     // reports only that it is unused. The gated flag is whatever updateLamps last
                     // set from isEchoControlGated.
                     if (key.isGated())
                         text += ", not used in this mode";
                     else if (selectedParam == id)
                         text += ", selected";

                     return text;
                 });
    }

    // Builds a reader of the key's LED at call time. It therefore follows whatever updateLamps lit
    // later, not the state at setup.
    const auto ledValue = [](vorn_panel::PanelKey& key, const char* lit, const char* unlit)
    { return [&key, lit, unlit] { return juce::String(key.isLedOn() ? lit : unlit); }; };

    // A tone key's title is the parameter name plus its printed legend. For a LOW CUT key reading
    // "100", the tooltip becomes "LOW CUT 100: the high-pass ... (name)." Its value follows the
    // LED, which updateLamps lights on an exact Hz match or within the factor tolerance.
    const auto describeSelectors =
        [ledValue](std::array<vorn_panel::PanelKey, 4>& keys, const char* id, const char* prefix, const char* meaning)
    {
        const auto& info = infoFor(id);

        for (auto& key : keys)
            describe(key, juce::String(info.name) + " " + key.getLine1(),
                     prefix + key.getLine1() + ": " + meaning + " (" + info.name + ").",
                     ledValue(key, "selected", "not selected"));
    };

    describeSelectors(lowCutKeys, vorn::ids::lowCut, "LOW CUT ", "the high-pass in Hz on the reverb's input");
    describeSelectors(highCutKeys, vorn::ids::highCut, "HIGH CUT ", "the high cut in Hz");
    describeSelectors(rtLowKeys, vorn::ids::rtLow, "RT LOW ",
                      "low frequencies ring for this multiple of the reverb time");
    describeSelectors(rtHighKeys, vorn::ids::rtHigh, "RT HIGH ",
                      "high frequencies ring for this multiple of the reverb time");

    for (size_t i = 0; i < programKeys.size(); ++i)
    {
        auto& key = programKeys[i];
        describe(key, juce::String("Program ") + key.getLine1() + ", " + kProgramNames[i],
                 key.getLine1() + " REVERB: the " + kProgramNames[i] +
                     " character with its reverb settings; returns to the reverb mode.",
                 ledValue(key, "active", "not active"));
    }

    for (size_t i = 0; i < modeKeys.size(); ++i)
        describe(modeKeys[i], kModeHelp[i].title, kModeHelp[i].tooltip, ledValue(modeKeys[i], "active", "not active"));

    // Compares against the same "write" and "read" strings that commitEntry and updateLamps use
    // for the armed memory operation.
    const auto armed = [this](const char* operation)
    { return [this, operation] { return juce::String(memoryMode == operation ? "armed" : "not armed"); }; };

    describe(writeKey, "Write memory",
             "WRITE: store the panel in memory 0 to 9: WRITE, a digit, ENTER, then name it. Escape disarms.",
             armed("write"));
    describe(readKey, "Read memory", "READ: recall memory 0 to 9: READ, a digit, ENTER. Escape disarms.",
             armed("read"));

    const auto selectedValue = [this]
    {
        // An empty or unknown selectedParam finds no parameter and reports "nothing selected".
        const auto* info = vorn::findParameter(selectedParam.toStdString());
        return info != nullptr
                   ? juce::String(info->name) + " " + vorn::valueWithUnit(*info, currentParamValue(selectedParam))
                   : juce::String("nothing selected");
    };

    describe(upKey, "Up", "UP: raise the selected parameter by one step; hold to repeat (Up arrow).", selectedValue);
    describe(downKey, "Down", "DOWN: lower the selected parameter by one step; hold to repeat (Down arrow).",
             selectedValue);

    // Mirrors the pending text on the displays. With READ armed and 3 keyed, this reads "memory
    // 3". With no mode armed and 1.5 keyed, it reads "keyed 1.5".
    const auto keyedValue = [this]
    {
        if (memoryMode.isNotEmpty())
            return entryBuffer.isEmpty() ? juce::String("waiting for a memory digit") : "memory " + entryBuffer;

        return entryBuffer.isEmpty() ? juce::String("nothing keyed") : "keyed " + entryBuffer;
    };

    // Each key's label comes from its index, so digitKeys[d] must be the key for digit d.
    for (size_t d = 0; d < digitKeys.size(); ++d)
    {
        const juce::String digit(static_cast<int>(d));
        describe(digitKeys[d], "Keypad " + digit,
                 "Key in " + digit + " (or type it on the computer keyboard; Backspace takes the last one back).",
                 keyedValue);
    }

    describe(pointKey, "Keypad point", "Key in a decimal point (or type it).", keyedValue);
    describe(enterKey, "Enter",
             "ENTER: give the keyed value to the selected parameter, or complete WRITE or READ (Return).", keyedValue);

    // Reads the toggle state rather than the LED. For the option keys, showOption sets both from
    // that same state.
    const auto toggleValue = [](vorn_panel::PanelKey& key)
    { return [&key] { return juce::String(key.getToggleState() ? "on" : "off"); }; };

    describe(vintageKey, "Vintage out",
             "VINTAGE OUT: the output through the vintage converter's coarse, dithered sampling.",
             toggleValue(vintageKey));
    describe(delaySyncKey, "Delay sync", "DELAY SYNC: echo and delay times follow the host's tempo.",
             toggleValue(delaySyncKey));
    describe(pingPongKey, "Ping-pong", "PING-PONG: the echoes cross between left and right.", toggleValue(pingPongKey));
    describe(buzzerKey, "Buzzer", "BUZZER: a short test pulse into the input every 0.75 s while on.",
             toggleValue(buzzerKey));

    // PREV, NEXT and SAVE all report the program name field's current text.
    const auto programValue = [this] { return programName.getText(); };
    describe(prevKey, "Previous program", "PREV: load the previous program of the library.", programValue);
    describe(nextKey, "Next program", "NEXT: load the next program of the library.", programValue);
    describe(saveKey, "Save program", "SAVE: save the panel as a user preset under the name at the left.",
             programValue);

    // The overlay counts as open while its pointer is non-null.
    describe(browseKey, "Browse presets", "BROWSE: find, load, save and delete programs by category and name.",
             [this] { return juce::String(browser != nullptr ? "open" : "closed"); });
    describe(curvesKey, "Curves", "CURVES: the reverb time across frequency and the response of the reverb's input.",
             [this] { return juce::String(curves != nullptr ? "open" : "closed"); });

    programName.setTitle("Program name");
    programName.setTooltip("The current program's name, and the name SAVE uses: click to type a new one.");

    for (size_t i = 0; i < displays.size(); ++i)
    {
        displays[i].setTitle(kDisplayHelp[i].title);
        displays[i].setTooltip(kDisplayHelp[i].tooltip);
    }

    // Each lamp's level text pairs with its threshold in kHeadroomThresholds. Threshold 0.06 on
    // the scale from -30 to 0 dB gives -28.2 dBFS, printed as -28. Only the last lamp, where i + 1
    // equals the lamp count, gets the "(red)" note.
    for (size_t i = 0; i < headroomLamps.size(); ++i)
    {
        headroomLamps[i].setTitle(juce::String("Headroom lamp ") + kLampLevels[i] + " dBFS");
        headroomLamps[i].setTooltip(juce::String("HEADROOM: lights when the input peaks above about ") +
                                    kLampLevels[i] + " dBFS" + (i + 1 == headroomLamps.size() ? " (red)." : "."));
    }

    inMeter.setTitle("Input level");
    inMeter.setTooltip("IN: the input level, -54 to +6 dB.");
    outMeter.setTitle("Output level");
    outMeter.setTooltip("OUT: the output level, -54 to +6 dB.");
}
