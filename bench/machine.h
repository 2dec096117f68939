// machine.h - what the benchmarks need from the machine: CPU pinning, the
// resident memory of a process, a description of the machine for results.
#ifndef KEL_BENCH_MACHINE_H
#define KEL_BENCH_MACHINE_H

#include <string>
#include <sys/types.h>
#include <vector>

namespace kel::bench {

// Restricts this process (and the children it starts afterwards) to cpu,
// or to every CPU for cpu < 0. False when the system refuses.
bool pinToCpu(int cpu);

// VmRSS of process pid (0: this one) in KiB; -1 when unknown.
long residentKiB(pid_t pid = 0);

// VmHWM, the peak of VmRSS, of process pid (0: this one) in KiB; -1 when
// unknown.
long peakResidentKiB(pid_t pid = 0);

// Proportional set size of process pid from /proc (its share of pages it
// has in common with others) in KiB; -1 when unknown or not permitted.
long proportionalKiB(pid_t pid);

// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid);

// Raises the open-file limit to its hard limit.
void raiseFileLimit();

// "N CPUs (model), load a b c": printed above the figures, since they
// depend on what else runs.
std::string machineLine();

} // namespace kel::bench

#endif
