// machine.cpp - CPU pinning, resident memory and the machine's description.
#include "machine.h"

#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace kel::bench {

// Builds a CPU set from the indices 0 to hardware_concurrency() minus one: all of them when cpu is
// negative, otherwise only the one equal to cpu. A cpu at or beyond that count leaves the set
// empty, and sched_setaffinity then refuses it, so the result is false.
bool pinToCpu(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  const int count = static_cast<int>(std::thread::hardware_concurrency());
  for (int i = 0; i < count; ++i)
    if (cpu < 0 || i == cpu)
      CPU_SET(i, &set);
  return ::sched_setaffinity(0, sizeof set, &set) == 0;
}

namespace {

// Reads /proc/<pid>/status, or /proc/self/status for a pid of 0 or below, and parses the number
// after the first line that starts with field. For example "VmRSS:    5120 kB" gives 5120, because
// stol skips the leading blanks and stops at " kB". Returns -1 when the file cannot be read or has
// no such line.
long statusField(pid_t pid, const std::string &field) {
  std::ifstream status(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : "/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::stol(line.substr(field.size()));
  return -1;
}

} // namespace

long residentKiB(pid_t pid) { return statusField(pid, "VmRSS:"); }

long peakResidentKiB(pid_t pid) { return statusField(pid, "VmHWM:"); }

// Parses smaps_rollup the same way, with substr(4) skipping "Pss:". There is no /proc/self
// fallback here, so the caller must pass a real pid.
long proportionalKiB(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(rollup, line))
    if (line.rfind("Pss:", 0) == 0)
      return std::stol(line.substr(4));
  return -1;
}

std::vector<pid_t> childrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR *proc = ::opendir("/proc");
  for (dirent *entry; proc != nullptr && (entry = ::readdir(proc)) != nullptr;) {
    // Only entries whose names start with a digit from 1 to 9 are process directories; every other
    // entry is skipped.
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
      continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const std::size_t close = line.rfind(')');
    // A process that exited after readdir leaves an empty line with no ')', and it is skipped.
    if (close == std::string::npos)
      continue;
    // After the last ')', the first field is the state and the second is the parent pid.
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    long parent = 0;
    if (fields >> state >> parent && parent == pid)
      children.push_back(static_cast<pid_t>(std::stol(entry->d_name)));
  }
  if (proc != nullptr)
    ::closedir(proc);
  return children;
}

// Sets the soft open-file limit to the hard limit. Any failure is ignored, which leaves the old
// limit in place.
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
      // Adding 2 to the colon's position skips ": " and keeps only the model text.
      model = line.substr(line.find(':') + 2);
      break;
    }
  // Starts at zero so the printed load stays 0 0 0 if getloadavg fails.
  double load[3] = {0, 0, 0};
  ::getloadavg(load, 3);
  std::ostringstream out;
  out << std::thread::hardware_concurrency() << " CPUs (" << model << "), load average "
      << load[0] << " " << load[1] << " " << load[2];
  return out.str();
}

} // namespace kel::bench
