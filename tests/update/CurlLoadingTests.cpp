// libcurl is opened by the first update request (the JUCE editions' and the LV2 plug-in's), not
// when the plug-in's code is loaded; where no libcurl can be opened the check answers "no" without
// a sound, like every other failure. Built twice: as it is, and as a system without libcurl
// (OLVAR_HIDE_LIBCURL), where every dlopen of a libcurl fails.

#include "LoopbackHttpServer.h"
#include "PluginProcessor.h"
#include "UpdateCheck.h"
#include "UpdateRequest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <sstream>

#if OLVAR_HIDE_LIBCURL
// The program's own dlopen stands in front of the C library's for the code linked into it.
extern "C" void* dlopen (const char* file, int mode) noexcept
{
    using Open = void* (*) (const char*, int);
    static const auto systemOpen = reinterpret_cast<Open> (dlsym (RTLD_NEXT, "dlopen"));

    if (file != nullptr && std::strstr (file, "libcurl") != nullptr)
        return nullptr;

    return systemOpen (file, mode);
}
#endif

namespace
{
bool libcurlIsMapped()
{
    std::ifstream maps ("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find ("libcurl") != std::string::npos;
}

const std::string updatePath ("/olvar_update.php");
} // namespace

#if ! OLVAR_HIDE_LIBCURL
TEST (CurlLoading, LibcurlIsOpenedByTheFirstRequestNotByLoading)
{
    ASSERT_FALSE (libcurlIsMapped()) << "libcurl came with the program's libraries";

    LoopbackHttpServer server (LoopbackHttpServer::answering (202));
    EXPECT_TRUE (olvar::isNewerVersionAvailable (server.urlFor (updatePath), OLVAR_VERSION_TEXT));
    EXPECT_TRUE (libcurlIsMapped());
}

TEST (CurlLoading, TheLv2PluginsRequestOpensLibcurlWhenItRuns)
{
    ASSERT_FALSE (libcurlIsMapped());

    LoopbackHttpServer server (LoopbackHttpServer::answering (202));
    EXPECT_TRUE (olvar::lv2::isNewerVersionAvailable (server.urlFor (updatePath), OLVAR_VERSION_TEXT));
    EXPECT_TRUE (libcurlIsMapped());
}
#else
TEST (CurlLoading, WithoutLibcurlTheCheckSaysNoSilently)
{
    LoopbackHttpServer server (LoopbackHttpServer::answering (202));
    EXPECT_FALSE (olvar::isNewerVersionAvailable (server.urlFor (updatePath), OLVAR_VERSION_TEXT));

    OlvarAudioProcessor processor (server.urlFor (updatePath));

    if (processor.updateThread.joinable())
        processor.updateThread.join();

    EXPECT_FALSE (processor.updateAvailable.load()) << "the notice would show";
    EXPECT_EQ (server.getNumRequests(), 0u);
    EXPECT_FALSE (libcurlIsMapped());
}

TEST (CurlLoading, WithoutLibcurlTheLv2PluginsRequestSaysNoSilently)
{
    LoopbackHttpServer server (LoopbackHttpServer::answering (202));
    EXPECT_FALSE (olvar::lv2::isNewerVersionAvailable (server.urlFor (updatePath), OLVAR_VERSION_TEXT));
    EXPECT_EQ (server.getNumRequests(), 0u);
    EXPECT_FALSE (libcurlIsMapped());
}
#endif
