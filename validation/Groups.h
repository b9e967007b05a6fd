// olvar-validate's groups of cases, one file each in groups/.
#pragma once

#include "Options.h"

namespace olvar::validate
{

void groupProcessing (const Options&);
void groupAutomation (const Options&);
void groupText (const Options&);
void groupState (const Options&);
void groupEditor (const Options&);
void groupBypass (const Options&);
void groupInstances (const Options&);
void groupRealtime (const Options&);

} // namespace olvar::validate
