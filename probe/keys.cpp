// The keyboard callback. A frontend may call it from any thread, at any
// moment, even while retro_run runs, so it only records the key in a ring of
// atomic slots; retro_run takes the keys out in the order they came. Every
// variable it touches is atomic; it never waits.
#include <atomic>

#include "probe/probe.h"

namespace {

constexpr uint32_t KEY_SLOTS = 256;

// A slot's key packed into one 32-bit word (32-bit atomics are lock-free on
// every target, 32-bit PowerPC included); 0 is an empty slot. The character
// goes in a word of its own, written before the key word is published.
constexpr uint32_t READY = 1u << 31;
std::atomic<uint32_t> slot_keys[KEY_SLOTS];
std::atomic<uint32_t> slot_characters[KEY_SLOTS];
std::atomic<uint32_t> slot_frames[KEY_SLOTS];
std::atomic<uint32_t> keys_taken;     // slots reserved by the callback
std::atomic<uint32_t> keys_consumed;  // slots emptied by retro_run

std::atomic<int> run_place{PLACE_BETWEEN};
std::atomic<uint32_t> run_frame;
// Each retro_run takes a new tag and leaves it on its thread: a key came on
// the retro_run thread when its thread holds the latest tag. 0 is no tag.
std::atomic<uint32_t> run_tag;
thread_local uint32_t this_thread_tag;

void probe_keyboard_event(bool down, unsigned keycode, uint32_t character, uint16_t modifiers)
{
    uint32_t slot = keys_taken.load();
    do {
        if (slot - keys_consumed.load() >= KEY_SLOTS)
            return;  // full: retro_run has not come for a while; the key is lost
    } while (!keys_taken.compare_exchange_weak(slot, slot + 1));

    const bool on_run_thread = this_thread_tag != 0 && this_thread_tag == run_tag.load();
    const uint32_t word = READY | static_cast<uint32_t>(down) | ((keycode & 0x3ffu) << 1) |
                          (static_cast<uint32_t>(modifiers) << 11) | (static_cast<uint32_t>(on_run_thread) << 27) |
                          (static_cast<uint32_t>(run_place.load() & 7) << 28);
    slot_characters[slot % KEY_SLOTS].store(character, std::memory_order_relaxed);
    slot_frames[slot % KEY_SLOTS].store(run_frame.load(), std::memory_order_relaxed);
    slot_keys[slot % KEY_SLOTS].store(word, std::memory_order_release);
}

}  // namespace

const retro_keyboard_callback probe_keyboard = {probe_keyboard_event};

const char *probe_place_name(int place)
{
    static const char *const names[PLACE_COUNT] = {"between", "run", "poll", "state", "video", "audio"};
    return place >= 0 && place < PLACE_COUNT ? names[place] : "?";
}

void probe_enter(int place) { run_place.store(place); }

void probe_begin_frame(unsigned frame)
{
    uint32_t tag = run_tag.load() + 1;
    if (tag == 0)
        tag = 1;
    this_thread_tag = tag;
    run_tag.store(tag);
    run_frame.store(frame);
    run_place.store(PLACE_RUN);
}

bool probe_next_key(Probe_Key &key)
{
    const uint32_t slot = keys_consumed.load();
    if (slot == keys_taken.load())
        return false;
    std::atomic<uint32_t> &cell = slot_keys[slot % KEY_SLOTS];
    const uint32_t word = cell.load(std::memory_order_acquire);
    if (!word)
        return false;  // reserved, not yet written: next frame
    key.down = word & 1;
    key.keycode = (word >> 1) & 0x3ff;
    key.modifiers = static_cast<uint16_t>((word >> 11) & 0xffff);
    key.on_run_thread = (word >> 27) & 1;
    key.place = static_cast<int>((word >> 28) & 7);
    key.character = slot_characters[slot % KEY_SLOTS].load(std::memory_order_relaxed);
    key.frame = slot_frames[slot % KEY_SLOTS].load(std::memory_order_relaxed);
    cell.store(0, std::memory_order_relaxed);
    keys_consumed.store(slot + 1);
    return true;
}
