/*
 * The constructor opens an X connection, builds the LV2 feature list, then has suil load the UI,
 * with `this` as controller. From then on port values go in through portEvent(), while suil's
 * callbacks put what the UI sends into writes, touches and sizeRequest. Where the UI relies on
 * idle calls, its events are handled only while the caller runs one of the idle methods, so a
 * result shows up after idling.
 */
#include "UiHost.h"

#include <lv2/atom/atom.h>
#include <suil/suil.h>

#include <X11/Xlib.h>

#include <chrono>
#include <thread>

namespace
{
::Display* asDisplay (void* display) { return static_cast<::Display*> (display); }

Lv2UiHost& hostOf (void* controller) { return *static_cast<Lv2UiHost*> (controller); }
} // namespace

Lv2UiHost::Lv2UiHost (const std::string& bundleFolder, const std::string& pluginUri, const std::string& uiUri, Offer offer)
    : display (XOpenDisplay (nullptr))
{
    // Without an X display the instance stays null, and isValid() tells the caller.
    if (display == nullptr)
        return;

    if (offer.parent)
    {
        parentWindow = XCreateSimpleWindow (asDisplay (display), DefaultRootWindow (asDisplay (display)), 0, 0, 700, 1200, 0, 0, 0);
        XMapWindow (asDisplay (display), parentWindow);
        // X orders requests only within one connection, so the window must exist on the server
        // before the UI uses its id from another.
        XSync (asDisplay (display), False);
        featureStorage.push_back ({ LV2_UI__parent, reinterpret_cast<void*> (parentWindow) });
    }

    if (offer.idle)
        featureStorage.push_back ({ LV2_UI__idleInterface, nullptr });

    uridMap = { this, [] (LV2_URID_Map_Handle handle, const char* uri) { return static_cast<Lv2UiHost*> (handle)->map (uri); } };
    featureStorage.push_back ({ LV2_URID__map, &uridMap });

    resize = { this, [] (LV2UI_Feature_Handle handle, int width, int height)
    {
        static_cast<Lv2UiHost*> (handle)->sizeRequest = std::pair { width, height };
        return 0;
    } };
    featureStorage.push_back ({ LV2_UI__resize, &resize });

    if (offer.scaleFactor.has_value())
    {
        // The option keeps a pointer to its value, so it points at the member, which outlives the
        // `offer` parameter.
        scaleFactor = *offer.scaleFactor;
        options.push_back ({ LV2_OPTIONS_INSTANCE, 0, map (LV2_UI__scaleFactor), sizeof (float), map (LV2_ATOM__Float), &scaleFactor });
    }

    // A zeroed entry ends the list. It has to come last: a later push_back could move the array
    // that options.data() points to.
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });
    featureStorage.push_back ({ LV2_OPTIONS__options, options.data() });

    // Pointers are taken only once featureStorage is complete, since growing it would invalidate
    // them.
    for (const auto& feature : featureStorage)
        features.push_back (&feature);

    features.push_back (nullptr);

    host = suil_host_new ([] (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
                          {
                              // Protocol 0 means a plain float control value; anything else is
                              // dropped.
                              if (protocol != 0 || size != sizeof (float))
                                  return;

                              auto& self = hostOf (controller);
                              const auto value = *static_cast<const float*> (buffer);
                              self.writes.push_back ({ port, value });

                              if (self.onWrite)
                                  self.onWrite (port, value);
                          },
                          nullptr, nullptr, nullptr);
    suil_host_set_touch_func (host, [] (SuilController controller, uint32_t port, bool grabbed)
                              {
                                  hostOf (controller).touches.push_back ({ port, grabbed });
                              });

    const auto binary = bundleFolder + "/" OLVAR_LV2_UI_BINARY;
    instance = suil_instance_new (host, this, LV2_UI__X11UI, pluginUri.c_str(), uiUri.c_str(), LV2_UI__X11UI,
                                  bundleFolder.c_str(), binary.c_str(), features.data());

    if (instance != nullptr && offer.idle)
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (instance, LV2_UI__idleInterface));
}

// The instance goes first, as it still uses the host and the parent window.
Lv2UiHost::~Lv2UiHost()
{
    if (instance != nullptr)
        suil_instance_free (instance);

    if (host != nullptr)
        suil_host_free (host);

    if (display != nullptr)
    {
        if (parentWindow != 0)
            XDestroyWindow (asDisplay (display), parentWindow);

        XCloseDisplay (asDisplay (display));
    }
}

LV2_URID Lv2UiHost::map (const char* uri)
{
    // Ids start at 1 because 0 is reserved: the first URI gets 1, the second 2. A repeated URI
    // inserts nothing and gets its old id back.
    const auto [entry, added] = urids.emplace (uri, (LV2_URID) urids.size() + 1);
    return entry->second;
}

unsigned long Lv2UiHost::window() const
{
    if (parentWindow != 0)
        return parentWindow;

    // An X11 UI's widget pointer is the window id itself.
    return instance != nullptr ? (unsigned long) reinterpret_cast<uintptr_t> (suil_instance_get_widget (instance)) : 0;
}

void Lv2UiHost::portEvent (uint32_t port, float value)
{
    suil_instance_port_event (instance, port, sizeof value, 0, &value);
}

void Lv2UiHost::idle()
{
    if (idleInterface != nullptr && idleInterface->idle != nullptr)
        idleInterface->idle (suil_instance_get_handle (instance));
}

// Returns nothing on timeout, so callers check their condition again.
void Lv2UiHost::idleUntil (const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);

    while (! done() && std::chrono::steady_clock::now() < end)
        idleFor (10);
}

void Lv2UiHost::idleFor (int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

    // Idles at least once, even for 0 ms; 25 ms gives about three rounds.
    do
    {
        idle();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    while (std::chrono::steady_clock::now() < end);
}
