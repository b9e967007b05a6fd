// The UI's LV2 entry point: one editor UI for each variant, reading what the host offers.
#include "Ui.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace olvar::lv2
{
namespace
{
const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; features != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

bool offers (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; features != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return true;

    return false;
}

std::optional<float> scaleFactorIn (const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    const auto* options = static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options));

    if (map == nullptr || options == nullptr)
        return std::nullopt;

    const auto scaleFactor = map->map (map->handle, LV2_UI__scaleFactor);
    const auto floatType = map->map (map->handle, LV2_ATOM__Float);

    for (auto* option = options; option->key != 0; ++option)
        if (option->key == scaleFactor && option->type == floatType && option->size == sizeof (float) && option->value != nullptr)
        {
            float value;
            std::memcpy (&value, option->value, sizeof value);
            return value;
        }

    return std::nullopt;
}

LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                          LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    if (write == nullptr || widget == nullptr)
        return nullptr;

    UiHost host;
    host.write = write;
    host.controller = controller;
    host.parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    host.resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    host.touch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    host.callsIdle = offers (features, LV2_UI__idleInterface);
    host.scaleFactor = scaleFactorIn (features);

    try
    {
        auto* ui = new UiInstance (host);
        *widget = ui->getWidget();
        return ui;
    }
    catch (...) // the host learns of any failure as a refused UI
    {
        return nullptr;
    }
}

UiInstance& ui (LV2UI_Handle handle) { return *static_cast<UiInstance*> (handle); }

const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle h) { ui (h).idle(); return 0; } };

const void* extensionData (const char* uri)
{
    return std::strcmp (uri, LV2_UI__idleInterface) == 0 ? &idleInterface : nullptr;
}

constexpr LV2UI_Descriptor makeDescriptor (const char* uri)
{
    return { uri,
             instantiate,
             [] (LV2UI_Handle h) { delete &ui (h); },
             [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
             { ui (h).portEvent (port, size, format, buffer); },
             extensionData };
}

const LV2UI_Descriptor stereo = makeDescriptor (OLVAR_LV2_URI "#ui");
const LV2UI_Descriptor mono = makeDescriptor (OLVAR_LV2_URI "#mono-ui");
} // namespace
} // namespace olvar::lv2

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    switch (index)
    {
        case 0: return &olvar::lv2::stereo;
        case 1: return &olvar::lv2::mono;
        default: return nullptr;
    }
}
