// The probe's one piece of platform code besides Kelvane's clock: which
// thread is calling, to tell whether keys come on the retro_run thread.
#include "probe/probe.h"

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

uint64_t probe_thread_id(void) { return GetCurrentThreadId(); }

#else

#include <pthread.h>

uint64_t probe_thread_id(void) { return static_cast<uint64_t>(pthread_self()); }

#endif
