#pragma once
// Peak resident memory of this process alone. The driver's wait4() figure
// would not do: a child forked from the driver starts its high-water mark at
// the driver's own size (the data set, the engine's cache), and exec keeps it.
namespace update_bench {

// VmHWM of /proc/self/status, in KiB; 0 when it cannot be read.
long ownPeakResidentKiB();

}  // namespace update_bench
