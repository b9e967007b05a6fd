#pragma once

namespace olvar
{

// Changes the C runtime's environment, which std::getenv reads here and in a loaded plug-in
// module alike. POSIX has setenv; Windows has no setenv but _putenv_s.
void setEnvironmentVariable (const char* name, const char* value);
void unsetEnvironmentVariable (const char* name);

// Sets the variable only when it is not set already.
void setEnvironmentVariableIfUnset (const char* name, const char* value);

} // namespace olvar
