/*
 * Passes key events to a callback on a worker thread, in the order they were queued. One mutex
 * guards the queue and the stop flag. One condition variable serves both directions: it wakes the
 * worker for a new event or a stop, and wakes a waiting caller when an event is done.
 */
#include "host/key_thread.h"

namespace {

void work(KeyThread *keys)
{
    std::unique_lock<std::mutex> hold(keys->lock);
    for (;;) {
        keys->changed.wait(hold, [keys] { return keys->stopping || !keys->queue.empty(); });
        // The wait ended with nothing queued, so a stop was asked for. With events left, the loop
        // delivers them first.
        if (keys->queue.empty())
            return;
        const KeyEvent event = keys->queue.front();
        // Unlocked while the core runs the callback: the script's thread may
        // hand over more events meanwhile.
        hold.unlock();
        keys->deliver(event);
        hold.lock();
        keys->queue.pop_front();
        keys->changed.notify_all();
    }
}

}  // namespace

void key_thread_start(KeyThread &keys, void (*deliver)(const KeyEvent &))
{
    if (keys.worker.joinable())
        return;
    // Set before the thread exists, so the worker can read it without the lock.
    keys.deliver = deliver;
    keys.stopping = false;
    keys.worker = std::thread(work, &keys);
}

void key_thread_hand(KeyThread &keys, const KeyEvent &event)
{
    const std::lock_guard<std::mutex> hold(keys.lock);
    keys.queue.push_back(event);
    keys.changed.notify_all();
}

void key_thread_wait(KeyThread &keys)
{
    std::unique_lock<std::mutex> hold(keys.lock);
    keys.changed.wait(hold, [&keys] { return keys.queue.empty(); });
}

void key_thread_stop(KeyThread &keys)
{
    if (!keys.worker.joinable())
        return;
    {
        const std::lock_guard<std::mutex> hold(keys.lock);
        keys.stopping = true;
        keys.changed.notify_all();
    }
    keys.worker.join();
}
