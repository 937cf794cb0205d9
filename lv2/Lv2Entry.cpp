// The plug-in's LV2 entry points: the DSP descriptor (lv2_descriptor) and the UI descriptor (lv2ui_descriptor),
// both in the bundle's one binary, as its description (tools/lv2ttl) declares them.

#include "lv2/Lv2Instance.h"
#include "lv2/Lv2Ui.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>

#include <cstring>

namespace vorn::lv2
{
namespace
{
// Walks the host's null-terminated feature array and returns the data of the first feature whose
// URI matches. A null array or no match gives nullptr, so each caller must either fail or treat
// the feature as optional.
const void* featureData(const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp((*feature)->URI, uri) == 0)
            return (*feature)->data;
    return nullptr;
}

/** The largest block the host announces (buf-size's maxBlockLength option), or a generous guess without one: the
    instance then serves larger blocks in pieces. */
int maxBlockLength(const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    // The fallback is 4096 frames, used when there is no options feature or no usable entry; run
    // then serves any larger block in pieces of this size.
    constexpr int kWithoutOption = 4096;
    const auto* options = static_cast<const LV2_Options_Option*>(featureData(features, LV2_OPTIONS__options));
    if (options == nullptr)
        return kWithoutOption;
    const auto key = map.map(map.handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map.map(map.handle, LV2_ATOM__Int);
    // The options array ends at an entry with key 0 and a null value. Only a positive 32-bit value
    // typed atom:Int counts, so a maxBlockLength of 0, or one typed as a float, also gives 4096.
    for (auto* option = options; option->key != 0 || option->value != nullptr; ++option)
        if (option->key == key && option->type == intType && option->size == sizeof(int32_t) && option->value)
            if (const auto length = *static_cast<const int32_t*>(option->value); length > 0)
                return length;
    return kWithoutOption;
}

// The URID map is required because the Lv2Instance constructor maps every URI it needs. Without
// it, or with a sample rate of zero or less, returning nullptr tells the host that instantiation
// failed.
LV2_Handle instantiate(const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
    if (map == nullptr || sampleRate <= 0.0)
        return nullptr;
    return new Lv2Instance(sampleRate, maxBlockLength(features, *map), *map);
}

// The handle is always the Lv2Instance pointer that instantiate returned; each DSP callback casts
// it back here.
Lv2Instance& instanceOf(LV2_Handle handle)
{
    return *static_cast<Lv2Instance*>(handle);
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state, uint32_t,
                           const LV2_Feature* const*)
{
    return instanceOf(handle).save(store, state);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state, uint32_t,
                              const LV2_Feature* const*)
{
    return instanceOf(handle).restore(retrieve, state);
}

const void* extensionData(const char* uri)
{
    // This is one function-local interface shared by every instance, because the host passes the
    // instance handle to save and restore.
    static const LV2_State_Interface state{saveState, restoreState};
    return std::strcmp(uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

// The fields follow LV2_Descriptor's order: URI, instantiate, connect_port, activate, run,
// deactivate, cleanup and extension_data. Cleanup deletes the object that instantiate allocated
// with new.
const LV2_Descriptor kDescriptor{
    JucePlugin_LV2URI,
    instantiate,
    [](LV2_Handle handle, uint32_t port, void* data) { instanceOf(handle).connect(port, data); },
    [](LV2_Handle handle) { instanceOf(handle).activate(); },
    [](LV2_Handle handle, uint32_t numFrames) { instanceOf(handle).run(numFrames); },
    [](LV2_Handle handle) { instanceOf(handle).deactivate(); },
    [](LV2_Handle handle) { delete static_cast<Lv2Instance*>(handle); },
    extensionData,
};

// This is the plug-in URI plus ":UI". It is defined above kUiDescriptor in the same file, so it is
// built first and its c_str() is valid when the descriptor takes it.
const std::string kUiUri = std::string(JucePlugin_LV2URI) + kUiSuffix;

LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                           LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // The host's thread becomes the framework's message thread before anything of the panel exists.
    const HostDrivenMessageLoop eventLoop;
    // The instance-access data is the DSP's LV2_Handle, which is the Lv2Instance. The instance,
    // the parent window and the write function are required; the resize and touch features may be
    // null, and Lv2Ui checks them before use.
    auto* instance = static_cast<Lv2Instance*>(const_cast<void*>(featureData(features, LV2_INSTANCE_ACCESS_URI)));
    auto* parent = const_cast<void*>(featureData(features, LV2_UI__parent));
    if (instance == nullptr || parent == nullptr || write == nullptr)
        return nullptr;
    return new Lv2Ui(*instance, write, controller, parent,
                     static_cast<const LV2UI_Resize*>(featureData(features, LV2_UI__resize)),
                     static_cast<const LV2UI_Touch*>(featureData(features, LV2_UI__touch)), widget);
}

void cleanupUi(LV2UI_Handle handle)
{
    // The loop is held while the panel is destroyed, so its teardown also runs with the host's
    // thread as the message thread.
    const HostDrivenMessageLoop eventLoop;
    delete static_cast<Lv2Ui*>(handle);
}

const void* uiExtensionData(const char* uri)
{
    // Idle passes on Lv2Ui::idle's 0, which tells the host the UI is still open. The resize
    // interface leaves its handle null: the host calls ui_resize with the UI's own handle, which
    // is cast to Lv2Ui.
    static const LV2UI_Idle_Interface idle{[](LV2UI_Handle handle) { return static_cast<Lv2Ui*>(handle)->idle(); }};
    static const LV2UI_Resize resize{nullptr, [](LV2UI_Feature_Handle handle, int width, int height)
                                     { return static_cast<Lv2Ui*>(handle)->resizeFromHost(width, height); }};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resize;
    return nullptr;
}

// The fields follow LV2UI_Descriptor's order: URI, instantiate, cleanup, port_event and
// extension_data.
const LV2UI_Descriptor kUiDescriptor{
    kUiUri.c_str(),
    instantiateUi,
    cleanupUi,
    [](LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    { static_cast<Lv2Ui*>(handle)->portEvent(port, size, format, buffer); },
    uiExtensionData,
};
} // namespace
} // namespace vorn::lv2

extern "C"
{
    // The binary holds one plug-in and one UI. Index 0 returns it, and any other index ends the
    // host's enumeration with nullptr.
    LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
    {
        return index == 0 ? &vorn::lv2::kDescriptor : nullptr;
    }

    LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
    {
        return index == 0 ? &vorn::lv2::kUiDescriptor : nullptr;
    }
}
