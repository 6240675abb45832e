#pragma once

namespace qm {

// The priority classes a worker asks for, from idle to urgent.
enum class ThreadPriority { Lowest, BelowNormal, Normal, AboveNormal, Highest };

// Sets the calling thread's nice value for the class, relative to the process's own. A thread
// may always lower its priority; raising it again needs the system's permission (RLIMIT_NICE or
// CAP_SYS_NICE), and without it the thread keeps the priority it has. False when refused.
bool SetCurrentThreadPriority(ThreadPriority priority);

// The calling thread's nice value.
int GetCurrentThreadNice();

} // namespace qm
