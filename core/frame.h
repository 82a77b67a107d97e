// The frame driver's own step: reporting a change of av to the host.
#pragma once

// Logs, sends command 32 or 37 and replaces the surface when av differs from
// av_prev; afterwards av_prev is a raw copy of av. When a surface of the new
// base size cannot be allocated, the old surface and its size are kept.
void change_step(void);
