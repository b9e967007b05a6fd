// olvar-validate's check of the realtime probe itself, run first in the realtime group: a probe
// that saw nothing would pass every case.
#pragma once

namespace olvar::validate
{

// One case: an allocation, a lock and a system call of every kind the probe counts, each made
// on purpose inside a probe through the function a loaded plug-in would reach (the first
// definition in the program's global scope, where a plug-in's PLT looks), must each be counted.
// What a build cannot count (see RealtimeProbe.h) is said once and not checked.
void checkProbeSeesWhatItCounts();

} // namespace olvar::validate
