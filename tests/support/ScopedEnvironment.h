#pragma once

#include "ProcessEnvironment.h"

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or, given no value, removes) an environment variable for the lifetime of the object,
// then puts back what was there.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameToUse, const std::optional<std::string>& value) : name (nameToUse)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        set (value);
    }

    ~ScopedEnvironment() { set (previous); }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    void set (const std::optional<std::string>& value) const
    {
        if (value.has_value())
            olvar::setEnvironmentVariable (name, value->c_str());
        else
            olvar::unsetEnvironmentVariable (name);
    }

    const char* name;
    std::optional<std::string> previous;
};
