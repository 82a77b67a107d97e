// Runs a function on a stack the test places: every address on it has the
// top bit of its low 32 bits set. Code that takes minus a pointer as an int
// gets a positive length there, every run, where on an ordinary stack the
// sign follows address-space randomisation. The stack is filled with 0xAA
// first (no byte of it is a newline or a complete UTF-8 sequence) and ends
// below an unmapped page, so a read that runs past its buffer without a
// sanitizer still faults.
#pragma once

// Returns false when no such stack could be had; then fn has not run.
bool run_on_placed_stack(void (*fn)(void *), void *arg);
