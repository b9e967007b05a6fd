/*
 * Sets, removes or defaults an environment variable through the C runtime, with the platform's
 * call chosen at compile time.
 */
#include "ProcessEnvironment.h"

#include <cstdlib>

namespace olvar
{

void setEnvironmentVariable (const char* name, const char* value)
{
   #if defined (_WIN32)
    _putenv_s (name, value);
   #else
    // The 1 makes setenv replace an existing value, as _putenv_s does.
    setenv (name, value, 1);
   #endif
}

void unsetEnvironmentVariable (const char* name)
{
   #if defined (_WIN32)
    _putenv_s (name, ""); // an empty value removes the variable
   #else
    unsetenv (name);
   #endif
}

void setEnvironmentVariableIfUnset (const char* name, const char* value)
{
    if (std::getenv (name) == nullptr)
        setEnvironmentVariable (name, value);
}

} // namespace olvar
