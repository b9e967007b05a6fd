// A small LV2 UI host of our own on suil, as suil-based hosts (jalv, Qtractor) embed an X11 UI:
// an X window of the host's as ui:parent, the host's idle calls, port events in and port writes
// out. Which features it offers is the test's choice. It drives the UI from the calling thread.
#pragma once

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <lv2/options/options.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SuilHostImpl;
struct SuilInstanceImpl;

class Lv2UiHost
{
public:
    struct Offer
    {
        bool parent = true;
        bool idle = true;
        std::optional<float> scaleFactor;
    };

    struct Write
    {
        uint32_t port;
        float value;
    };

    struct Touch
    {
        uint32_t port;
        bool grabbed;
    };

    Lv2UiHost (const std::string& bundleFolder, const std::string& pluginUri, const std::string& uiUri, Offer offer);
    ~Lv2UiHost();

    bool isValid() const { return instance != nullptr; }

    // The host's window (or, without ui:parent, the UI's own), for pictures.
    unsigned long window() const;

    // What ui:resize asked for, if anything.
    std::optional<std::pair<int, int>> requestedSize() const { return sizeRequest; }

    void portEvent (uint32_t port, float value);
    void idle();

    // Idles for a while (as a host's timer does), about every 10 ms.
    void idleFor (int milliseconds);
    // Idles until `done` holds, for 5 s at most (slow builds take their time over events).
    void idleUntil (const std::function<bool()>& done);

    // What the UI wrote to the host's ports and the gestures it reported, in order.
    std::vector<Write> writes;
    std::vector<Touch> touches;

    // Called for every write as well (to pass it on to a plug-in instance).
    std::function<void (uint32_t port, float value)> onWrite;

    Lv2UiHost (const Lv2UiHost&) = delete;
    Lv2UiHost& operator= (const Lv2UiHost&) = delete;

private:
    LV2_URID map (const char* uri);

    void* display = nullptr;
    unsigned long parentWindow = 0;
    std::map<std::string, LV2_URID> urids;
    LV2_URID_Map uridMap {};
    LV2UI_Resize resize {};
    float scaleFactor = 1.0f;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;
    SuilHostImpl* host = nullptr;
    SuilInstanceImpl* instance = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr; // only when the host offers idle calls
    std::optional<std::pair<int, int>> sizeRequest;
};
