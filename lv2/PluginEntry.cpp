// The plug-in's LV2 entry point: the stereo edition and its mono variant, each a descriptor
// over PluginInstance. Nothing is required of the host.
#include "Plugin.h"

#include <lv2/core/lv2.h>

#include <cmath>

namespace olvar::lv2
{
namespace
{
template <int channels>
LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const*)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        return nullptr;

    try
    {
        return new PluginInstance (channels, sampleRate);
    }
    catch (...) // the host learns of any failure as a refused instance
    {
        return nullptr;
    }
}

PluginInstance& instance (LV2_Handle handle) { return *static_cast<PluginInstance*> (handle); }

template <int channels>
constexpr LV2_Descriptor makeDescriptor (const char* uri)
{
    return { uri,
             instantiate<channels>,
             [] (LV2_Handle h, uint32_t port, void* data) { instance (h).connect (port, data); },
             [] (LV2_Handle h) { instance (h).activate(); },
             [] (LV2_Handle h, uint32_t frames) { instance (h).run (frames); },
             [] (LV2_Handle h) { instance (h).deactivate(); },
             [] (LV2_Handle h) { delete &instance (h); },
             [] (const char*) -> const void* { return nullptr; } };
}

constexpr LV2_Descriptor stereo = makeDescriptor<2> (OLVAR_LV2_URI);
constexpr LV2_Descriptor mono = makeDescriptor<1> (OLVAR_LV2_URI "#mono");
} // namespace
} // namespace olvar::lv2

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    switch (index)
    {
        case 0: return &olvar::lv2::stereo;
        case 1: return &olvar::lv2::mono;
        default: return nullptr;
    }
}
