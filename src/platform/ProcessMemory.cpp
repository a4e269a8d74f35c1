#include "platform/ProcessMemory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace kestrune {

bool processMemoryInfo(ProcessMemoryCounters* counters) {
  *counters = {};
  // Read with plain calls: the debug log asks for this on every line.
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  // size resident shared text lib data dt, in pages
  unsigned long long size = 0, resident = 0, shared = 0, text = 0, lib = 0, data = 0;
  if (std::sscanf(buf, "%llu %llu %llu %llu %llu %llu", &size, &resident, &shared, &text, &lib, &data) != 6)
    return false;
  const unsigned long long page = static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
  auto clamp = [](unsigned long long bytes) { return quint32(std::min<unsigned long long>(bytes, 0xFFFFFFFFull)); };
  counters->workingSetSize = clamp(resident * page);
  counters->pagefileUsage = clamp(data * page);
  return true;
}

}  // namespace kestrune
