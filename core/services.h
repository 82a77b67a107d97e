// Stand-ins for host services the frontend may not offer.
#pragma once

#include "core/retro_abi.h"

// The version both cores report: Kelvane Probe carries Kelvane's.
constexpr const char *KELVANE_VERSION = "0.1";

// printf-formats to standard error, unchanged: no level, prefix or newline.
void fallback_log(enum retro_log_level level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// A monotonic clock in microseconds (core/platform_clock.cpp), rounded to
// the nearest; 0 if unreadable.
retro_time_t cpu_features_get_time_usec(void);
