// kelvane-host: a libretro frontend for the command line. It loads a core,
// runs a scripted session and writes a trace of everything the core does.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core_library.h"
#include "host/platform.h"
#include "host/script.h"
#include "host/session.h"

#ifndef KELVANE_HOST_DEFAULT_CORE
// The build can define another default. It has to be a string literal, because usage_text joins it
// to its neighbours at compile time.
#define KELVANE_HOST_DEFAULT_CORE "kelvane_libretro.so"
#endif

namespace {

const char usage_text[] =
    "usage: kelvane-host [options]\n"
    "  --core PATH       the libretro core to load (default: " KELVANE_HOST_DEFAULT_CORE ")\n"
    "  --script FILE     run the session in FILE ('-' reads standard input)\n"
    "  --frames N        without a script: start the core and run N frames (default 1)\n"
    "  --trace FILE      write the trace to FILE (default: standard output)\n"
    "  --png FILE        save a frame as an RGB PNG\n"
    "  --png-frame N     the frame --png saves (default: the last frame)\n"
    "  --lenient-input   answer input queries from the script as it is now, even\n"
    "                    without a poll (default: from what the core's last poll saw)\n"
    "  --key-thread MODE how key commands reach the core until the script says\n"
    "                    otherwise: off (default), between, poll or free, as the\n"
    "                    script command keythread\n"
    "  --realtime        pace the frames at the rate the core announced, and hand\n"
    "                    it the real clock (default: frames at once, the script's clock)\n"
    "  --fault NAME      break the contract one way: refuse-geometry, clock-zero,\n"
    "                    updated-always, fixed-60, analog-minus-one, no-pointer,\n"
    "                    half-audio (may be given more than once)\n"
    "  --save-dir DIR    the save directory answered to 31 (default: 31 refused)\n"
    "  --help            show this text\n"
    "The script and trace formats are described in host/README.md.\n";

struct Options {
    std::string core = KELVANE_HOST_DEFAULT_CORE;
    std::string script;
    std::string trace;
    std::string png;
    long long frames = -1;
    long long png_frame = 0;
    bool lenient_input = false;
    bool realtime = false;
    unsigned faults = 0;
    std::string save_dir;
    KeyDelivery key_delivery = KeyDelivery::Main;
};

void fail(const std::string &message) { fprintf(stderr, "kelvane-host: %s\n", message.c_str()); }

// Accepts plain decimal digits from `min` to 100000000. The first character must be a digit
// because strtoll would skip blanks and take a sign, and `*end` catches a tail: "12" gives 12,
// while " 12", "+12" and "12x" are refused. `value` may be overwritten even on failure.
bool parse_count(const char *text, long long min, long long &value)
{
    // strchr also finds the terminating NUL, so an empty text needs a test of its own.
    if (!*text || !strchr("0123456789", *text))
        return false;
    errno = 0;
    char *end = nullptr;
    value = strtoll(text, &end, 10);
    return errno == 0 && !*end && value >= min && value <= 100000000;
}

// Returns 0 to go on, or the exit status.
int parse_options(int argc, char **argv, Options &o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            fputs(usage_text, stdout);
            return -1;
        }
        if (arg == "--lenient-input") {
            o.lenient_input = true;
            continue;
        }
        if (arg == "--realtime") {
            o.realtime = true;
            continue;
        }
        const bool takes_value = arg == "--core" || arg == "--script" || arg == "--frames" || arg == "--trace" ||
                                 arg == "--png" || arg == "--png-frame" || arg == "--key-thread" ||
                                 arg == "--fault" || arg == "--save-dir";
        if (!takes_value) {
            fail("unknown option \"" + arg + "\" (see --help)");
            return 2;
        }
        if (i + 1 >= argc) {
            fail(arg + " needs a value (see --help)");
            return 2;
        }
        const char *value = argv[++i];
        if (arg == "--core") {
            o.core = value;
        } else if (arg == "--script") {
            o.script = value;
        } else if (arg == "--trace") {
            o.trace = value;
        } else if (arg == "--png") {
            o.png = value;
        } else if (arg == "--save-dir") {
            o.save_dir = value;
        } else if (arg == "--fault") {
            Fault fault;
            if (!parse_fault(value, fault)) {
                fail(std::string("--fault: \"") + value + "\" is not a fault (see --help)");
                return 2;
            }
            o.faults |= 1u << static_cast<unsigned>(fault);
        } else if (arg == "--key-thread") {
            if (!parse_key_delivery(value, o.key_delivery)) {
                fail(std::string("--key-thread: \"") + value + "\" is not off, between, poll or free");
                return 2;
            }
        } else if (arg == "--frames") {
            if (!parse_count(value, 0, o.frames)) {
                fail(std::string("--frames: \"") + value + "\" is not a frame count");
                return 2;
            }
        } else if (!parse_count(value, 1, o.png_frame)) {
            fail(std::string("--png-frame: \"") + value + "\" is not a frame number (1 or more)");
            return 2;
        }
    }
    if (!o.script.empty() && o.frames >= 0) {
        fail("--frames and --script exclude each other: put run N in the script");
        return 2;
    }
    if (o.png_frame && o.png.empty()) {
        fail("--png-frame needs --png FILE");
        return 2;
    }
    return 0;
}

// Fills `script` from a file, from standard input or, without --script, with a single run command,
// so that the session deals with one kind of input. Errors are printed here; the caller only has
// to exit.
bool load_script(const Options &o, Script &script)
{
    if (o.script.empty()) {
        Command run;
        run.op = Op::Run;
        // `--frames 0` stays 0; only a missing option becomes one frame.
        run.number = o.frames >= 0 ? o.frames : 1;
        script.name = "--frames";
        script.commands.push_back(run);
        return true;
    }
    std::string error;
    if (o.script == "-") {
        if (parse_script(stdin, "<stdin>", script, error))
            return true;
        // Printed without the program's prefix, since the parser's message already begins with the
        // script's name.
        fprintf(stderr, "%s\n", error.c_str());
        return false;
    }
    FILE *in = fopen(o.script.c_str(), "r");
    if (!in) {
        fail(o.script + ": cannot open script: " + strerror(errno));
        return false;
    }
    const bool ok = parse_script(in, o.script, script, error);
    fclose(in);
    if (!ok)
        fprintf(stderr, "%s\n", error.c_str());
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (const int status = parse_options(argc, argv, options))
        return status < 0 ? 0 : status;

    // The whole script is checked before the core is touched.
    Script script;
    if (!load_script(options, script))
        return 1;

    Session session;
    session.png_path = options.png;
    session.png_frame = options.png_frame;
    session.lenient_input = options.lenient_input;
    session.realtime = options.realtime;
    session.faults = options.faults;
    session.save_dir = options.save_dir;
    session.key_delivery = options.key_delivery;

    std::string error;
    if (!open_core(options.core, session.core, error)) {
        fail(options.core + ": " + error);
        return 1;
    }

    FILE *out = stdout;
    if (!options.trace.empty()) {
        out = fopen(options.trace.c_str(), "w");
        if (!out) {
            fail(options.trace + ": cannot write trace: " + strerror(errno));
            return 1;
        }
    }
    // Line by line, so a core that crashes leaves the trace up to the crash.
    platform_trace_stream(out);
    session.trace.out = out;

    if (!check_api_version(session, error)) {
        fail(options.core + ": " + error);
        return 1;
    }
    const bool ok = run_session(session, script, error);
    if (out != stdout && fclose(out) != 0) {
        fail(options.trace + ": cannot write trace: " + strerror(errno));
        return 1;
    }
    if (!ok) {
        // Script errors already name the file and line; the others name a file.
        if (error.compare(0, script.name.size() + 1, script.name + ":") == 0 && !options.script.empty())
            fprintf(stderr, "%s\n", error.c_str());
        else
            fail(error);
        return 1;
    }
    return 0;
}
