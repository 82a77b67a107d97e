// Force-included into every core source of the fuzz build: the core's
// writable statics go into two sections of their own, so the fuzz target can
// start each input from the state the library has when a host loads it.
#pragma once

#pragma clang section bss = "kelvane_bss" data = "kelvane_data"
