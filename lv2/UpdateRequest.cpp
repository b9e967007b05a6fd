#include "UpdateRequest.h"

// Types and constants only: libcurl is opened when the first check runs, never linked, so a host
// that loads the plug-in does not load libcurl and its TLS, Kerberos and LDAP libraries.
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace olvar::lv2
{
namespace
{
// The libcurl the JUCE editions open (patches/juce/curl-opened-at-run-time.patch), opened once
// and, as JUCE's is, closed when the plug-in is unloaded.
struct Libcurl
{
    void* library = nullptr;
    decltype (&curl_easy_init) init = nullptr;
    decltype (&curl_easy_setopt) setopt = nullptr;
    decltype (&curl_easy_perform) perform = nullptr;
    decltype (&curl_easy_getinfo) getinfo = nullptr;
    decltype (&curl_easy_cleanup) cleanup = nullptr;
    decltype (&curl_version_info) versionInfo = nullptr;
    std::mutex initLock; // before libcurl 7.84 the global set-up in curl_easy_init was not thread-safe

    Libcurl()
    {
        for (const auto* name : { "libcurl.so.4", "libcurl-gnutls.so.4" })
            if ((library = dlopen (name, RTLD_NOW | RTLD_LOCAL)) != nullptr)
                break;

        if (library != nullptr
            && ! (find (init, "curl_easy_init") && find (setopt, "curl_easy_setopt") && find (perform, "curl_easy_perform")
                  && find (getinfo, "curl_easy_getinfo") && find (cleanup, "curl_easy_cleanup")
                  && find (versionInfo, "curl_version_info")))
        {
            dlclose (library);
            library = nullptr;
        }
    }

    ~Libcurl()
    {
        if (library != nullptr)
            dlclose (library);
    }

    template <typename Function>
    bool find (Function& function, const char* name)
    {
        function = reinterpret_cast<Function> (dlsym (library, name));
        return function != nullptr;
    }
};

// The body is never read: the transfer stops at its first byte (curl reports CURLE_WRITE_ERROR).
size_t stopAtBody (char*, size_t, size_t, void*) { return 0; }

// As JUCE's: the response's headers are taken, and dropped.
size_t takeHeader (char*, size_t size, size_t count, void*) { return size * count; }

// A parameter value as juce::URL writes it: ASCII letters, digits and "_-.~()" as they are.
std::string escapedParameter (const std::string& value)
{
    static constexpr const char* legal = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.~()";
    static constexpr const char* hex = "0123456789ABCDEF";
    std::string result;

    for (const auto c : value)
    {
        const auto byte = static_cast<unsigned char> (c);

        if (c != 0 && std::strchr (legal, c) != nullptr)
            result += c;
        else
            result += { '%', hex[byte >> 4], hex[byte & 15] };
    }

    return result;
}
} // namespace

std::string updateEndpoint()
{
    if (const auto* fromEnvironment = std::getenv ("OLVAR_UPDATE_ENDPOINT"); fromEnvironment != nullptr && *fromEnvironment != 0)
        return fromEnvironment;

    return OLVAR_UPDATE_ENDPOINT;
}

bool isNewerVersionAvailable (const std::string& endpoint, const std::string& version)
{
    constexpr long connectionTimeoutSeconds = 3; // JUCE's 3000 ms, rounded up to seconds as JUCE does
    constexpr long newerVersionStatus = 202;

    try
    {
        static Libcurl curl;

        if (curl.library == nullptr)
            return false;

        // juce::URL leaves out the "=" of an empty value.
        const auto address = endpoint + "?v" + (version.empty() ? "" : "=" + escapedParameter (version));
        const auto* info = curl.versionInfo (CURLVERSION_NOW);
        const auto userAgent = std::string ("curl/") + (info != nullptr && info->version != nullptr ? info->version : "");

        std::unique_ptr<CURL, decltype (curl.cleanup)> handle (nullptr, curl.cleanup);
        {
            const std::lock_guard<std::mutex> guard (curl.initLock);
            handle.reset (curl.init());
        }

        // JUCE's options for a GET with a connection time-out (juce_curl_Network.cpp).
        const auto set = [&] (CURLoption option, auto value) { return curl.setopt (handle.get(), option, value) == CURLE_OK; };

        if (handle == nullptr
            || ! (set (CURLOPT_URL, address.c_str()) && set (CURLOPT_WRITEFUNCTION, &stopAtBody)
                  && set (CURLOPT_NOSIGNAL, 1L) && set (CURLOPT_MAXREDIRS, 5L) && set (CURLOPT_USERAGENT, userAgent.c_str())
                  && set (CURLOPT_FOLLOWLOCATION, 1L) && set (CURLOPT_HEADERFUNCTION, &takeHeader)
                  && set (CURLOPT_CONNECTTIMEOUT, connectionTimeoutSeconds) && set (CURLOPT_LOW_SPEED_LIMIT, 100L)
                  && set (CURLOPT_LOW_SPEED_TIME, connectionTimeoutSeconds)))
            return false;

        // Our own stop at the body comes after the final answer's headers, as does a body-less end.
        const auto result = curl.perform (handle.get());
        long status = 0;

        return (result == CURLE_OK || result == CURLE_WRITE_ERROR)
            && curl.getinfo (handle.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK
            && status == newerVersionStatus;
    }
    catch (...)
    {
        return false;
    }
}

} // namespace olvar::lv2
