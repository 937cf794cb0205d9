// The panel as the LV2 build's UI, loaded through suil (the UI loader of Ardour and jalv) into a window of the
// test's own on a real display, and clicked with the X server's test extension as a user's pointer clicks. Needs a
// display: scripts/test.sh runs the tests named Desktop on a virtual desktop; without one they skip.
#include "editor/PluginEditor.h"
#include "hosts/Lv2TestSupport.h"

#include "Lv2Host.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <lilv/lilv.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
constexpr int kBlockSize = 256;

/** What the UI asked of the host, in order. */
struct UiRequest
{
    bool isTouch;
    uint32_t port;
    float value; // the value written, or 1 for a grab and 0 for a release
};

struct HostedUi
{
    vorn::Lv2Host* host = nullptr;
    std::vector<UiRequest> requests;
    bool refuseWrites = false; // as Ardour does while a control's automation plays

    static void write(SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& self = *static_cast<HostedUi*>(controller);
        if (protocol != 0 || size != sizeof(float))
            return;
        const auto value = *static_cast<const float*>(buffer);
        self.requests.push_back({false, port, value});
        if (!self.refuseWrites)
            self.host->setControlPortAt(port, value);
    }

    static void touch(SuilController controller, uint32_t port, bool grabbed)
    {
        static_cast<HostedUi*>(controller)->requests.push_back({true, port, grabbed ? 1.0f : 0.0f});
    }
};

/** The centre of a mode key (ECHO 1 is 0, ECHO 2 is 1) on the canvas the panel is drawn on (1344 wide), from an
    editor of the test's own. */
juce::Point<float> modeKeyOnTheCanvas(int index)
{
    VornReverbAudioProcessor processor;
    VornReverbAudioProcessorEditor editor(processor);
    editor.setSize(1344, 672);
    auto& key = editor.modeKeys[size_t(index)];
    return editor.getLocalPoint(&key, key.getLocalBounds().getCentre().toFloat());
}
} // namespace

TEST(Lv2Ui, DesktopAKeyPressedOnThePanelMovesTheHostsControl)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        GTEST_SKIP() << "the UI needs a display";
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor)) << "the X server has no test extension";

    vorn::Lv2Host host(VORN_LV2_URI, VORN_LV2_BUNDLE, 48000.0, kBlockSize);
    ASSERT_TRUE(host.isLoaded()) << host.error();
    HostedUi ui;
    ui.host = &host;

    const auto root = DefaultRootWindow(display);
    const auto window = XCreateSimpleWindow(display, root, 0, 0, 1280, 720, 0, 0, 0);
    XMapRaised(display, window);
    XSync(display, False);

    SuilHost* suilHost = suil_host_new(&HostedUi::write, nullptr, nullptr, nullptr);
    suil_host_set_touch_func(suilHost, &HostedUi::touch);
    const LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(window)};
    const LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, host.instanceHandle()};
    const LV2_Feature* features[] = {&parent, &instanceAccess, nullptr};

    const auto uiUri = std::string(VORN_LV2_URI) + ":UI";
    const auto binary = std::string(VORN_LV2_BUNDLE) + "/libVorn 77 NL.so";
    SuilInstance* instance = suil_instance_new(suilHost, &ui, LV2_UI__X11UI, VORN_LV2_URI, uiUri.c_str(), LV2_UI__X11UI,
                                               VORN_LV2_BUNDLE, binary.c_str(), features);
    ASSERT_NE(instance, nullptr) << "suil could not instantiate the UI";
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(suil_instance_extension_data(instance, LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr) << "the UI offers no idle interface";

    // The host's part of the loop: the audio runs, the UI gets its idle calls, as Ardour gives them every 33 ms.
    std::vector<float> silence(kBlockSize), left(kBlockSize), right(kBlockSize);
    const auto spin = [&](
                          int milliseconds, const std::function<bool()>& done = [] { return false; })
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end && !done())
        {
            host.run({silence.data()}, {left.data(), right.data()}, kBlockSize);
            idle->idle(suil_instance_get_handle(instance));
            while (XPending(display) > 0)
            {
                XEvent discarded;
                XNextEvent(display, &discarded);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    spin(1500);

    // The panel's window, as the UI handed it over, and where the key lies on the screen.
    const auto widget = reinterpret_cast<Window>(suil_instance_get_widget(instance));
    ASSERT_NE(widget, 0u);
    Window ignored = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(display, widget, &ignored, &x, &y, &width, &height, &border, &depth));
    ASSERT_GT(width, 300u);
    EXPECT_EQ(width, height * 2) << "the panel keeps its 2:1 shape";
    const auto click = [&](int modeKey)
    {
        const auto onCanvas = modeKeyOnTheCanvas(modeKey) * (float(width) / 1344.0f);
        int screenX = 0, screenY = 0;
        XTranslateCoordinates(display, widget, root, int(onCanvas.x), int(onCanvas.y), &screenX, &screenY, &ignored);
        XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
        XFlush(display);
        spin(300);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XFlush(display);
        spin(100);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
    };

    ui.requests.clear();
    click(0);
    spin(3000, [&] { return host.controlPort("effectMode") == 1.0f; });

    EXPECT_EQ(host.controlPort("effectMode"), 1.0f) << "ECHO 1 did not reach the host's Effect Mode";
    EXPECT_EQ(host.controlPort("reverbTail"), 0.0f) << "ECHO 1 turns the reverb's tail off";

    // The change came as one gesture: grab, the value, release, so that Touch automation records it.
    const auto effectModePort = [&]
    {
        for (const auto& port : host.describeControlPorts())
            if (port.symbol == "effectMode")
                return port.index;
        return 0u;
    }();
    std::vector<std::pair<bool, float>> effectMode;
    for (const auto& request : ui.requests)
        if (request.port == effectModePort)
            effectMode.emplace_back(request.isTouch, request.value);
    EXPECT_EQ(effectMode, (std::vector<std::pair<bool, float>>{{true, 1.0f}, {false, 1.0f}, {true, 0.0f}}));

    // While a control's automation plays, Ardour refuses what the panel writes, keeps its port and answers with its
    // own value: the plug-in takes that value back rather than keep the panel's.
    ui.refuseWrites = true;
    click(1); // ECHO 2
    spin(1000, [&] { return vorn::test::savedValue(host, "effectMode") == 2.0f; });
    ASSERT_EQ(vorn::test::savedValue(host, "effectMode"), 2.0f) << "the click on ECHO 2 did not reach the plug-in";
    const float hostsValue = host.controlPort("effectMode");
    suil_instance_port_event(instance, effectModePort, sizeof(float), 0, &hostsValue);
    spin(1000, [&] { return vorn::test::savedValue(host, "effectMode") == 1.0f; });
    EXPECT_EQ(vorn::test::savedValue(host, "effectMode"), 1.0f) << "the plug-in kept a value the host refused";

    suil_instance_free(instance);
    suil_host_free(suilHost);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
