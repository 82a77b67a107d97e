// Touchpad emulation: the host's pointer used like a laptop touchpad, with
// relative motion of the first touch, taps and press-and-hold.
#pragma once

struct inp_touchpad_result {
    int x;   // the new pointer position
    int y;
    int qx;  // this frame's motion in pixels
    int qy;
};

// Once per frame, in mouse mode 2 only, from the pointer step. Takes the
// current integer pointer position; presses and releases the GUI's buttons
// itself, at the position current at that moment.
inp_touchpad_result inp_touchpad_step(int x, int y);
