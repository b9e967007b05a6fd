#pragma once

#include <string>

// The LV2 edition's update check, without JUCE: the same request the JUCE editions send
// (source/UpdateCheck.cpp), through a libcurl opened at run time.
namespace olvar::lv2
{

// The address asked whether a newer version exists: the OLVAR_UPDATE_ENDPOINT environment
// variable when set and not empty (a mirror, or a test server), else the build's endpoint.
std::string updateEndpoint();

// One blocking request: GET endpoint?v=version. True only when the server answered 202, which
// means a newer version exists; every failure (no libcurl, no server, a time-out, any other
// status) gives false, silently. Never call it on the audio thread or the UI thread.
bool isNewerVersionAvailable (const std::string& endpoint, const std::string& version);

} // namespace olvar::lv2
