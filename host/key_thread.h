// A second host thread that hands key events to the core, as a frontend does
// whose video thread reads the window's events (RetroArch with threaded
// video). The script command keythread chooses when it delivers them
// (host/README.md). The core is called from it only through the keyboard
// callback.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "core/retro_abi.h"

struct KeyEvent {
    retro_keyboard_event_t callback = nullptr;  // the core's, as it was when the event was made
    bool down = false;
    unsigned keycode = 0;
    uint32_t character = 0;
    uint16_t modifiers = 0;
};

struct KeyThread {
    std::thread worker;
    std::mutex lock;
    std::condition_variable changed;
    // Handed over and not yet delivered; the front one leaves the queue only
    // once its callback has returned, so an empty queue means all delivered.
    std::deque<KeyEvent> queue;
    bool stopping = false;
    void (*deliver)(const KeyEvent &) = nullptr;  // called on the worker, one event at a time
};

// Starts the worker unless it runs already.
void key_thread_start(KeyThread &keys, void (*deliver)(const KeyEvent &));
// Queues an event; the worker delivers the events in the order handed over.
void key_thread_hand(KeyThread &keys, const KeyEvent &event);
// Returns once every event handed over so far has been delivered.
void key_thread_wait(KeyThread &keys);
// Delivers what is queued, then ends the worker.
void key_thread_stop(KeyThread &keys);
