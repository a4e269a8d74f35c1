#pragma once
// GetProcessMemoryInfo of the own process, from /proc/self/statm: the working set (resident
// memory) and the page-file usage (private data and stack, the memory that would be committed on
// Windows), in bytes as 32-bit counts (a figure above 4 GiB reads 0xFFFFFFFF).
#include <QtGlobal>

namespace kestrune {

struct ProcessMemoryCounters {
  quint32 workingSetSize = 0;
  quint32 pagefileUsage = 0;
};

// False (and both counts 0) when the figures cannot be read.
bool processMemoryInfo(ProcessMemoryCounters* counters);

}  // namespace kestrune
