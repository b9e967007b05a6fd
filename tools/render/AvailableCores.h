// olvar-render's default number of jobs: the cores the process may run on.
#pragma once

namespace olvar::render
{

// The cores this process may run on (its affinity mask, which taskset or a container may
// narrow), at least one.
int availableCores();

} // namespace olvar::render
