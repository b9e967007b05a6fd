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
void groupCallLengths (const Options&);

// The LV2 edition's own cases (Lv2*.cpp in groups/).
void groupLv2State (const Options&);
void groupLv2Bypass (const Options&);
void groupLv2Realtime (const Options&);

} // namespace olvar::validate
