#include "host/script.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/retro_abi.h"

namespace {

// A script word and the number it stands for. The tables are searched from the front, by word
// while parsing and by number in device_name.
struct Name {
    const char *name;
    unsigned value;
};

const Name devices[] = {
    {"none", RETRO_DEVICE_NONE},         {"joypad", RETRO_DEVICE_JOYPAD},   {"mouse", RETRO_DEVICE_MOUSE},
    {"keyboard", RETRO_DEVICE_KEYBOARD}, {"lightgun", RETRO_DEVICE_LIGHTGUN}, {"analog", RETRO_DEVICE_ANALOG},
    {"pointer", RETRO_DEVICE_POINTER},
};

// The numbers are libretro's joypad ids. The table also serves analog input when its index is
// `button`.
const Name joypad_ids[] = {
    {"b", 0}, {"y", 1}, {"select", 2}, {"start", 3}, {"up", 4},  {"down", 5},  {"left", 6},  {"right", 7},
    {"a", 8}, {"x", 9}, {"l", 10},     {"r", 11},    {"l2", 12}, {"r2", 13}, {"l3", 14}, {"r3", 15},
};
const Name mouse_ids[] = {
    {"x", 0},         {"y", 1},
    {"left", 2},      {"right", 3},
    {"wheelup", 4},   {"wheeldown", 5},
    {"middle", 6},    {"horiz_wheelup", 7},
    {"horiz_wheeldown", 8}, {"button_4", 9},
    {"button_5", 10},
};
// Ids 0, 1 and 5 have no word here, but a script can still give them as numbers.
const Name lightgun_ids[] = {
    {"trigger", 2},  {"aux_a", 3},      {"aux_b", 4},       {"start", 6},       {"select", 7},
    {"aux_c", 8},    {"dpad_up", 9},    {"dpad_down", 10},  {"dpad_left", 11},  {"dpad_right", 12},
    {"screen_x", 13}, {"screen_y", 14}, {"is_offscreen", 15}, {"reload", 16},
};
// `wait` is missing on purpose: it is no delivery mode, and the keythread command handles it
// before it looks here.
const Name key_deliveries[] = {
    {"off", static_cast<unsigned>(KeyDelivery::Main)},
    {"between", static_cast<unsigned>(KeyDelivery::Between)},
    {"poll", static_cast<unsigned>(KeyDelivery::Poll)},
    {"free", static_cast<unsigned>(KeyDelivery::Free)},
};
const Name analog_indexes[] = {{"left", 0}, {"right", 1}, {"button", 2}};
const Name analog_ids[] = {{"x", 0}, {"y", 1}};
const Name pointer_ids[] = {{"x", 0}, {"y", 1}, {"pressed", 2}, {"count", 3}};

// N comes from the array itself, so the search cannot run past the table. `value` is left alone
// when no word matches.
template <size_t N> bool find_name(const Name (&table)[N], const std::string &word, unsigned &value)
{
    for (const Name &n : table) {
        if (word == n.name) {
            value = n.value;
            return true;
        }
    }
    return false;
}

// Decimal with an optional sign, or hexadecimal after 0x. No octal: "010" is ten.
bool parse_integer(const std::string &word, int64_t &value)
{
    const char *s = word.c_str();
    bool negative = false;
    if (*s == '-' || *s == '+')
        negative = *s++ == '-';
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    // strtoull would skip blanks and take a second sign, so the first character has to be a digit
    // of the base: "--5" is refused here. The `!*s` test catches a bare "0x" or "-", since strchr
    // would find the NUL.
    if (!*s || !strchr(base == 16 ? "0123456789abcdefABCDEF" : "0123456789", *s))
        return false;
    errno = 0;
    char *end = nullptr;
    const unsigned long long magnitude = strtoull(s, &end, base);
    // The limit is the same for both signs, so the negation below cannot overflow; the lowest
    // int64_t value is therefore refused.
    if (errno == ERANGE || *end || magnitude > 0x7fffffffffffffffull)
        return false;
    value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

struct Parser {
    // A reference, so the string has to outlive the parser.
    const std::string &name;
    int line;
    std::vector<std::string> words;
    std::string error;

    bool fail(const std::string &message)
    {
        error = name + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    // Has to pass before the arguments are read, because the other checks index `words` without a
    // bounds test. The command word is not counted: `run 5 force` has 2 arguments. `words` must
    // not be empty, or the subtraction would wrap; parse_script skips such lines.
    bool count(size_t min, size_t max, const char *usage)
    {
        if (words.size() - 1 < min || words.size() - 1 > max)
            return fail(std::string(words[0]) + ": expected " + usage);
        return true;
    }

    // Both limits are inclusive. `value` is already overwritten when the range test fails, so use
    // it only after a true result.
    bool integer(size_t at, const char *what, int64_t min, int64_t max, int64_t &value)
    {
        if (!parse_integer(words[at], value))
            return fail(words[0] + ": " + what + " \"" + words[at] + "\" is not a number");
        if (value < min || value > max)
            return fail(words[0] + ": " + what + " " + words[at] + " is outside " + std::to_string(min) + ".." +
                        std::to_string(max));
        return true;
    }

    bool unsigned_value(size_t at, const char *what, unsigned &value)
    {
        int64_t v = 0;
        if (!integer(at, what, 0, 0xffffffffll, v))
            return false;
        value = static_cast<unsigned>(v);
        return true;
    }

    // A surface pixel; whether it lies in the frame is known only when it runs.
    bool pixel(size_t at, const char *what, unsigned &value)
    {
        int64_t v = 0;
        if (!integer(at, what, 0, 65535, v))
            return false;
        value = static_cast<unsigned>(v);
        return true;
    }

    // Takes a name or a number. A number may carry a libretro subclass above the low byte, which
    // no name can express: 0x101 is a joypad subclass.
    bool device(size_t at, unsigned &value)
    {
        if (find_name(devices, words[at], value))
            return true;
        int64_t v = 0;
        // This first parse only picks the message: a word that is no number is an unknown device,
        // while a number that is too large gets the range message from unsigned_value.
        if (!parse_integer(words[at], v))
            return fail(words[0] + ": unknown device \"" + words[at] + "\"");
        return unsigned_value(at, "device", value);
    }

    // Looks the word up in the table and otherwise takes a number, which is not compared with the
    // table. With `n` 0 the table may be null, and only numbers pass.
    bool named(size_t at, const char *what, const Name *table, size_t n, const char *device, unsigned &value)
    {
        for (size_t i = 0; i < n; ++i) {
            if (words[at] == table[i].name) {
                value = table[i].value;
                return true;
            }
        }
        int64_t v = 0;
        if (!parse_integer(words[at], v))
            return fail(words[0] + ": unknown " + what + " \"" + words[at] + "\" for " + device);
        return unsigned_value(at, what, value);
    }

    // PORT DEVICE INDEX ID VALUE from word `at` on.
    bool input(size_t at, Command &c)
    {
        InputKey &k = c.input;
        if (!unsigned_value(at, "port", k.port) || !device(at + 1, k.device))
            return false;
        // The low byte is the base device, so a subclass shares the names of its base: 0x101 &
        // 0xff is 1, the joypad. `k.device` itself keeps the full number.
        const char *dev = device_name(k.device & 0xff);
        dev = dev ? dev : "this device";
        const Name *index_table = nullptr, *id_table = nullptr;
        size_t index_n = 0, id_n = 0;
        switch (k.device & 0xff) {
        case RETRO_DEVICE_JOYPAD: id_table = joypad_ids; id_n = std::size(joypad_ids); break;
        case RETRO_DEVICE_MOUSE: id_table = mouse_ids; id_n = std::size(mouse_ids); break;
        case RETRO_DEVICE_LIGHTGUN: id_table = lightgun_ids; id_n = std::size(lightgun_ids); break;
        case RETRO_DEVICE_POINTER: id_table = pointer_ids; id_n = std::size(pointer_ids); break;
        case RETRO_DEVICE_ANALOG:
            index_table = analog_indexes;
            index_n = std::size(analog_indexes);
            id_table = analog_ids;
            id_n = std::size(analog_ids);
            break;
        default: break;
        }
        // Only the analog device has index words; for the others the table is empty and the index
        // must be a number.
        if (!named(at + 2, "index", index_table, index_n, dev, k.index))
            return false;
        // The analog button index reports joypad buttons by their joypad ids.
        if ((k.device & 0xff) == RETRO_DEVICE_ANALOG && k.index == RETRO_DEVICE_INDEX_ANALOG_BUTTON) {
            id_table = joypad_ids;
            id_n = std::size(joypad_ids);
        }
        if (!named(at + 3, "id", id_table, id_n, dev, k.id))
            return false;
        int64_t v = 0;
        if (!integer(at + 4, "value", -32768, 32767, v))
            return false;
        c.value = static_cast<int16_t>(v);
        return true;
    }

    bool command(Script &script)
    {
        const std::string &op = words[0];
        Command c;
        c.line = line;
        auto plain = [&](Op kind) {
            if (!count(0, 0, "no arguments"))
                return false;
            c.op = kind;
            script.commands.push_back(c);
            return true;
        };

        if (op == "init")
            return plain(Op::Init);
        if (op == "load")
            return plain(Op::Load);
        if (op == "unload")
            return plain(Op::Unload);
        if (op == "deinit")
            return plain(Op::Deinit);
        if (op == "reset")
            return plain(Op::Reset);
        if (op == "avinfo")
            return plain(Op::AvInfo);
        if (op == "run") {
            if (!count(1, 2, "run FRAMES [force]") || !integer(1, "frame count", 0, 100000000, c.number))
                return false;
            if (words.size() == 3) {
                if (words[2] != "force")
                    return fail("run: expected \"force\" after the frame count, got \"" + words[2] + "\"");
                c.flag = true;
            }
            c.op = Op::Run;
        } else if (op == "device") {
            if (!count(2, 2, "device PORT DEVICE") || !unsigned_value(1, "port", c.input.port) ||
                !device(2, c.input.device))
                return false;
            c.op = Op::Device;
        } else if (op == "refuse" || op == "allow") {
            if (!count(1, 1, "a command number"))
                return false;
            c.op = op == "refuse" ? Op::Refuse : Op::Allow;
            std::string number = words[1];
            if (c.op == Op::Refuse && number == "28-null") {
                c.flag = true;
                number = "28";
            }
            int64_t v = 0;
            if (!parse_integer(number, v) || v < 0 || v > 0xffffffffll)
                return fail(op + ": \"" + words[1] + "\" is not a command number" +
                            (c.op == Op::Refuse ? " (or 28-null)" : ""));
            c.number = v;
        } else if (op == "input" || op == "once") {
            if (!count(5, 5, (op + " PORT DEVICE INDEX ID VALUE").c_str()) || !input(1, c))
                return false;
            c.op = op == "input" ? Op::Input : Op::Once;
        } else if (op == "mouse") {
            int64_t dx = 0, dy = 0;
            if (!count(2, 2, "mouse DX DY") || !integer(1, "dx", -32768, 32767, dx) ||
                !integer(2, "dy", -32768, 32767, dy))
                return false;
            c.op = Op::Once;
            c.input = {0, RETRO_DEVICE_MOUSE, 0, RETRO_DEVICE_ID_MOUSE_X};
            c.value = static_cast<int16_t>(dx);
            script.commands.push_back(c);
            c.input.id = RETRO_DEVICE_ID_MOUSE_Y;
            c.value = static_cast<int16_t>(dy);
        } else if (op == "key") {
            if (!count(2, 4, "key down|up KEYCODE [CHARACTER [MODIFIERS]]"))
                return false;
            if (words[1] != "down" && words[1] != "up")
                return fail("key: expected down or up, got \"" + words[1] + "\"");
            c.flag = words[1] == "down";
            int64_t v = 0;
            if (!unsigned_value(2, "keycode", c.keycode))
                return false;
            if (words.size() > 3) {
                if (!integer(3, "character", 0, 0xffffffffll, v))
                    return false;
                c.character = static_cast<uint32_t>(v);
            }
            if (words.size() > 4) {
                if (!integer(4, "modifiers", 0, 0xffff, v))
                    return false;
                c.modifiers = static_cast<uint16_t>(v);
            }
            c.op = Op::Key;
        } else if (op == "keythread") {
            if (!count(1, 1, "keythread off|between|poll|free|wait"))
                return false;
            c.flag = words[1] == "wait";
            if (!c.flag && !parse_key_delivery(words[1], c.key_delivery))
                return fail("keythread: expected off, between, poll, free or wait, got \"" + words[1] + "\"");
            c.op = Op::KeyThread;
        } else if (op == "clock") {
            if (!count(2, 2, "clock set|step|auto MICROSECONDS"))
                return false;
            if (words[1] == "set")
                c.op = Op::ClockSet;
            else if (words[1] == "step")
                c.op = Op::ClockStep;
            else if (words[1] == "auto")
                c.op = Op::ClockAuto;
            else
                return fail("clock: expected set, step or auto, got \"" + words[1] + "\"");
            const int64_t limit = 0x7fffffffffffffffll;
            if (!integer(2, "microseconds", -limit, limit, c.number))
                return false;
        } else if (op == "point") {
            if (!count(2, 2, "point X Y") || !pixel(1, "x", c.pixel_x) || !pixel(2, "y", c.pixel_y))
                return false;
            c.op = Op::Point;
        } else if (op == "touch") {
            if (!count(2, 3, "touch INDEX X Y, or touch INDEX up") || !unsigned_value(1, "index", c.input.index))
                return false;
            if (words.size() == 3) {
                if (words[2] != "up")
                    return fail("touch: expected X Y or \"up\" after the index, got \"" + words[2] + "\"");
                c.op = Op::Lift;
            } else {
                if (!pixel(2, "x", c.pixel_x) || !pixel(3, "y", c.pixel_y))
                    return false;
                c.op = Op::Point;
                c.flag = true;
            }
        } else if (op == "png") {
            if (!count(1, 1, "png FILE"))
                return false;
            c.op = Op::Png;
            c.path = words[1];
        } else if (op == "wait") {
            if (words.size() < 3)
                return fail("wait: expected wait FRAMES TEXT");
            if (!integer(1, "frames", 1, 100000000, c.number))
                return false;
            c.op = Op::Wait;
            // The text as written, its words one space apart.
            for (size_t i = 2; i < words.size(); ++i)
                c.path += (i > 2 ? " " : "") + words[i];
        } else if (op == "trace") {
            if (!count(2, 2, "trace queries on|off") || words[1] != "queries" ||
                (words[2] != "on" && words[2] != "off"))
                return fail("trace: expected \"trace queries on\" or \"trace queries off\"");
            c.op = Op::TraceQueries;
            c.flag = words[2] == "on";
        } else {
            return fail("unknown command \"" + op + "\"");
        }
        script.commands.push_back(c);
        return true;
    }
};

// Cuts at blanks and tabs. A # starts a comment only at the start of a word, so `png a#1.png #
// last` gives `png` and `a#1.png`. There is no quoting, so a file name in a script cannot hold a
// blank.
void split(const std::string &text, std::vector<std::string> &words)
{
    words.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i == text.size() || text[i] == '#')
            return;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            ++i;
        words.push_back(text.substr(start, i - start));
    }
}

}  // namespace

// Compares the whole number, so a caller with a subclass has to mask it to the low byte first.
// Returns nullptr for a number without a name.
const char *device_name(unsigned device)
{
    for (const Name &n : devices)
        if (n.value == device)
            return n.name;
    return nullptr;
}

// Shared by the --key-thread option and the keythread command, so both take the same words.
// `delivery` is unchanged on failure.
bool parse_key_delivery(const std::string &word, KeyDelivery &delivery)
{
    unsigned value = 0;
    if (!find_name(key_deliveries, word, value))
        return false;
    delivery = static_cast<KeyDelivery>(value);
    return true;
}

bool parse_script(FILE *in, const std::string &name, Script &script, std::string &error)
{
    script.name = name;
    Parser parser{name, 0, {}, {}};
    std::string text;
    // An int, so that EOF stays distinct from the byte 0xff.
    int c = 0;
    while (c != EOF) {
        text.clear();
        while ((c = fgetc(in)) != EOF && c != '\n')
            text += static_cast<char>(c);
        // Ends the loop after a final newline without counting an extra line. A last line that
        // lacks its newline still has text and is parsed.
        if (c == EOF && text.empty())
            break;
        ++parser.line;
        // Lets scripts with CRLF line ends through; otherwise the \r would stick to the last word.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        // parse_integer reads a word as a C string and would stop at a NUL, taking what stands
        // before it as the whole number.
        if (text.find('\0') != std::string::npos) {
            parser.fail("not a text line (it holds a NUL byte)");
            error = parser.error;
            return false;
        }
        split(text, parser.words);
        if (parser.words.empty())
            continue;
        if (!parser.command(script)) {
            error = parser.error;
            return false;
        }
    }
    // fgetc returns EOF for a failed read too, so only this test tells an error from the end of
    // the script.
    if (ferror(in)) {
        error = name + ": read error: " + strerror(errno);
        return false;
    }
    return true;
}
