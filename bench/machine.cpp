// machine.cpp - CPU pinning, resident memory and the machine's description.
#include "machine.h"

#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace kel::bench {

bool pinToCpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int count = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 0; i < count; ++i)
    if (cpu < 0 || i == cpu)
      CPU_SET(i, &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

long residentKiB(pid_t pid) {
  std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::stol(line.substr(6));
  return -1;
}

void raiseFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::string machineLine() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line, model = "unknown CPU";
  while (std::getline(cpuinfo, line))
    if (line.rfind("model name", 0) == 0) {
      model = line.substr(line.find(':') + 2);
      break;
    }
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::ostringstream out;
  out << std::thread::hardware_concurrency() << " CPUs (" << model << "), load average "
      << load[0] << " " << load[1] << " " << load[2];
  return out.str();
}

} // namespace kel::bench
