#pragma once

#include <string>

// The module and the function that hold a code address: the module's file name and the
// demangled name of the function, found in the module's own symbol table (so functions a shared
// library does not export are named too), else in its exported symbols. Reads files: call it
// outside anything being measured. Either part is "?" when it cannot be found.
struct CallSite
{
    std::string module;
    std::string function;
};

// A return address names the instruction after the call, so the call's site is the byte before.
CallSite findCallSite (const void* returnAddress);

// The module name findCallSite gives for the running program's own code.
std::string programModuleName();
