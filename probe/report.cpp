// The report in its three places: a log line per check as it settles, the
// window listing every check, and the Markdown file in the save directory.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/state.h"
#include "input/cursor.h"
#include "probe/probe.h"
#include "render/ellipse.h"
#include "render/primitives.h"

// Keeps one table of checks that feeds the log, the window and the file alike. probe_settle fills
// a pending row once; the call that leaves no row pending also logs the totals and writes the
// file, so probe_set_save_dir has to come before it. probe_build_window reads the table afresh on
// each call, pending rows included, and probe_draw_overlay then paints straight on the surface,
// outside Nuklear. Rows are found by Probe_Check_Id, so they must stand in the order of that enum:
// CHECK_PERF is 3 and picks the fourth row, "perf".
Probe_Check probe_checks[CHECK_COUNT] = {
    {"no-game", "18 answered true, then retro_load_game without content", VERDICT_PENDING, ""},
    {"pixel-format", "10 with XRGB8888 answered true", VERDICT_PENDING, ""},
    {"log", "27 gives a log function", VERDICT_PENDING, ""},
    {"perf", "28 gives a perf interface with get_time_usec", VERDICT_PENDING, ""},
    {"clock", "get_time_usec counts microseconds of real time (within 2 % over 1 s)", VERDICT_PENDING, ""},
    {"keyboard", "12 answered true; a key's press and release reach the callback", VERDICT_PENDING, ""},
    {"key-thread", "silent: the thread keys come on, and when", VERDICT_PENDING, ""},
    {"controller-info", "35 answered true", VERDICT_PENDING, ""},
    {"port-device", "retro_set_controller_port_device before the first frame (informational)", VERDICT_PENDING, ""},
    {"descriptors", "11 answered true", VERDICT_PENDING, ""},
    {"variable-update", "17 says updated only after a variable changed; none is set", VERDICT_PENDING, ""},
    {"geometry", "37 answered true, the frame shown at its aspect ratio", VERDICT_PENDING, ""},
    {"av-info", "32 answered true", VERDICT_PENDING, ""},
    {"pacing", "retro_run at the announced rate (within 3 %): 60, 30 after a 32, 60 again", VERDICT_PENDING, ""},
    {"audio", "the batch callback takes every frame it is given", VERDICT_PENDING, ""},
    {"poll", "input is what the devices held at the last input_poll (informational)", VERDICT_PENDING, ""},
    {"pointer", "pointer 0 follows the pointer over -32767..32767, pressed with the button", VERDICT_PENDING, ""},
    {"mouse", "mouse x, y are relative motion; the left button", VERDICT_PENDING, ""},
    {"joypad-mask", "51 answered true; id 256 gives the mask of the 16 buttons", VERDICT_PENDING, ""},
    {"analog-rest", "the analog axes read 0 with nothing touched", VERDICT_PENDING, ""},
};

namespace {

char save_dir[1024];
// save_dir counts only while this is true: a directory that is turned down clears the flag but
// leaves the old text in the buffer.
bool have_save_dir;
bool done_said;

// Adds the 0 or 1 of each comparison. Counting afresh on each call means there is no running total
// to keep in step with the table.
int count_of(Probe_Verdict verdict)
{
    int n = 0;
    for (const Probe_Check &c : probe_checks)
        n += c.verdict == verdict;
    return n;
}

// Runs from probe_settle once the last check has its verdict. Mode "w" replaces a report already
// in the directory; if the file cannot be opened, a warning is logged and the verdicts stay as
// they are.
void write_report_file(void)
{
    if (!have_save_dir)
        return;
    // Room for the longest directory kept, 1023 characters, plus the 24 of the slash and file name
    // and the final null: 1048 bytes.
    char path[1100];
    snprintf(path, sizeof path, "%s/kelvane-probe-report.md", save_dir);
    FILE *out = fopen(path, "w");
    if (!out) {
        log_cb(RETRO_LOG_WARN, "[KELVANE PROBE] cannot write %s\n", path);
        return;
    }
    fprintf(out, "# Kelvane Probe report\n\n");
    fprintf(out, "Kelvane Probe 0.1. The frontend reports no name to its cores.\n\n");
    // Info verdicts are in none of the four totals: with 3 info rows out of 20, the totals add up
    // to 17.
    fprintf(out, "ok %d, differs %d, refused %d, not-seen %d.\n\n", count_of(VERDICT_OK), count_of(VERDICT_DIFFERS),
            count_of(VERDICT_REFUSED), count_of(VERDICT_NOT_SEEN));
    fprintf(out, "| check | verdict | what was seen | what the contract expects |\n|---|---|---|---|\n");
    for (const Probe_Check &c : probe_checks) {
        // A | would end the cell.
        char seen[sizeof c.seen];
        // The change is made on a copy, so the window goes on showing the text as it was recorded:
        // "a|b" turns into "a/b" in the file only. The id and expects columns come from the
        // literals in the table, which hold no |.
        snprintf(seen, sizeof seen, "%s", c.seen);
        for (char *p = seen; *p; ++p)
            if (*p == '|')
                *p = '/';
        fprintf(out, "| `%s` | %s | %s | %s |\n", c.id, probe_verdict_name(c.verdict), seen, c.expects);
    }
    fclose(out);
}

}  // namespace

const char *probe_verdict_name(Probe_Verdict verdict)
{
    switch (verdict) {
    case VERDICT_OK: return "ok";
    case VERDICT_DIFFERS: return "differs";
    case VERDICT_REFUSED: return "refused";
    case VERDICT_NOT_SEEN: return "not-seen";
    case VERDICT_INFO: return "info";
    default: return "...";
    }
}

bool probe_settled(Probe_Check_Id id) { return probe_checks[id].verdict != VERDICT_PENDING; }

bool probe_all_settled(void) { return count_of(VERDICT_PENDING) == 0; }

// The first verdict stands: a later call for the same check returns before it changes or logs
// anything, so callers may report a check again without testing probe_settled.
void probe_settle(Probe_Check_Id id, Probe_Verdict verdict, const char *fmt, ...)
{
    Probe_Check &c = probe_checks[id];
    if (c.verdict != VERDICT_PENDING)
        return;
    // Stored before probe_all_settled is asked below, or the last check would still count as
    // pending and the done line would never come.
    c.verdict = verdict;
    va_list args;
    va_start(args, fmt);
    // Cuts text that does not fit: at most 191 characters and the final null are kept, and the log
    // line below shows the same cut text.
    vsnprintf(c.seen, sizeof c.seen, fmt, args);
    va_end(args);
    log_cb(RETRO_LOG_INFO, "[KELVANE PROBE] %s %s %s\n", c.id, probe_verdict_name(verdict), c.seen);
    if (!done_said && probe_all_settled()) {
        done_said = true;
        log_cb(RETRO_LOG_INFO, "[KELVANE PROBE] done ok=%d differs=%d refused=%d not-seen=%d\n",
               count_of(VERDICT_OK), count_of(VERDICT_DIFFERS), count_of(VERDICT_REFUSED),
               count_of(VERDICT_NOT_SEEN));
        write_report_file();
    }
}

const char *probe_prompt_text(Probe_Prompt prompt)
{
    switch (prompt) {
    case PROMPT_KEYBOARD: return "Press a key on the keyboard and release it.";
    case PROMPT_POINTER: return "Move the pointer into the box and click in it.";
    case PROMPT_ROUND: return "Is the circle round? Y (key, or joypad Y) yes; N (key, or joypad B) no.";
    default: return "";
    }
}

void probe_log_prompt(Probe_Prompt prompt)
{
    // Indexed by the prompt's value, so the order must follow Probe_Prompt. The round-circle
    // question is logged as "geometry", the id of the check in the table.
    static const char *const names[] = {"", "keyboard", "pointer", "geometry"};
    log_cb(RETRO_LOG_INFO, "[KELVANE PROBE] prompt %s: %s\n", names[prompt], probe_prompt_text(prompt));
}

void probe_set_save_dir(const char *dir)
{
    // Null, an empty string, or 1024 characters and more mean no report file. A long path is
    // turned down whole, since a cut one would name some other directory.
    have_save_dir = dir && *dir && strlen(dir) < sizeof save_dir;
    if (have_save_dir)
        snprintf(save_dir, sizeof save_dir, "%s", dir);
}

// ---- the window ------------------------------------------------------------------

namespace {

const float ROW_HEIGHT = 14.0f;

struct nk_color verdict_color(Probe_Verdict verdict)
{
    switch (verdict) {
    case VERDICT_OK: return nk_rgb(110, 210, 110);
    case VERDICT_DIFFERS: return nk_rgb(240, 90, 80);
    case VERDICT_REFUSED: return nk_rgb(240, 170, 60);
    case VERDICT_NOT_SEEN: return nk_rgb(150, 150, 150);
    case VERDICT_INFO: return nk_rgb(120, 170, 240);
    default: return nk_rgb(200, 200, 200);
    }
}

}  // namespace

void probe_build_window(const Probe_View &view)
{
    struct nk_context *ctx = &retro.ctx;
    // Without memory behind the Nuklear context there is nothing to build the window in, so the
    // call does nothing.
    if (!ctx->memory.memory.ptr)
        return;
    const float width = static_cast<float>(PROBE_WIDTH) - 20.0f;
    const struct nk_rect bounds = nk_rect(10.0f, 10.0f, width, static_cast<float>(PROBE_HEIGHT) - 20.0f);
    if (nk_begin(ctx, "", bounds, NK_WINDOW_NO_SCROLLBAR)) {
        const float one[] = {width - 20.0f};
        // Nuklear repeats this row layout for the labels that follow, until the next
        // nk_layout_row. It keeps the pointer to the widths, not a copy, so the array must live as
        // long as its rows are being filled; the same goes for columns below.
        nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 1, one);
        if (probe_all_settled())
            nk_labelf(ctx, NK_TEXT_LEFT, "Kelvane Probe 0.1: done. ok %d, differs %d, refused %d, not-seen %d",
                      count_of(VERDICT_OK), count_of(VERDICT_DIFFERS), count_of(VERDICT_REFUSED),
                      count_of(VERDICT_NOT_SEEN));
        else
            nk_label(ctx, "Kelvane Probe 0.1: checking the frontend...", NK_TEXT_LEFT);
        if (view.prompt != PROMPT_NONE) {
            nk_label_colored(ctx, probe_prompt_text(view.prompt), NK_TEXT_LEFT, nk_rgb(255, 230, 90));
            nk_labelf(ctx, NK_TEXT_LEFT, "(%d s left)", view.seconds_left);
        } else {
            // Two blank rows stand in for the prompt and its countdown, so the table does not jump
            // when a prompt comes or goes.
            nk_label(ctx, "", NK_TEXT_LEFT);
            nk_label(ctx, "", NK_TEXT_LEFT);
        }
        // With the box or the circle on the right, the text stops short of it.
        const bool overlay = view.prompt == PROMPT_POINTER || view.prompt == PROMPT_ROUND;
        // The 220 covers the first two columns, 130 and 70, and leaves 20 for the gaps. With width
        // 780 the last column gets 780 - 20 - 220 = 540, or 580 - 20 - 220 = 340 beside the box or
        // circle.
        const float seen_width = (overlay ? static_cast<float>(PROBE_BOX_X1) - 20.0f : width - 20.0f) - 220.0f;
        const float columns[] = {130.0f, 70.0f, seen_width};
        nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 3, columns);
        nk_label(ctx, "check", NK_TEXT_LEFT);
        nk_label(ctx, "verdict", NK_TEXT_LEFT);
        nk_label(ctx, "what was seen", NK_TEXT_LEFT);
        for (const Probe_Check &c : probe_checks) {
            nk_label(ctx, c.id, NK_TEXT_LEFT);
            nk_label_colored(ctx, probe_verdict_name(c.verdict), NK_TEXT_LEFT, verdict_color(c.verdict));
            nk_label(ctx, c.seen, NK_TEXT_LEFT);
        }
    }
    // Nuklear wants nk_end after every nk_begin, even one that returned false, so it stands
    // outside the if.
    nk_end(ctx);
}

// Must run after the window has been drawn to the surface, or the window would cover these shapes.
void probe_draw_overlay(const Probe_View &view)
{
    Retro_Surface *surface = retro.surface;
    if (view.prompt == PROMPT_POINTER) {
        gfx::boxColor(surface, PROBE_BOX_X1, PROBE_BOX_Y1, PROBE_BOX_X2, PROBE_BOX_Y2, 0x2D4A6BFFu);
        gfx::rectangleColor(surface, PROBE_BOX_X1, PROBE_BOX_Y1, PROBE_BOX_X2, PROBE_BOX_Y2, 0xFFE65AFFu);
    } else if (view.prompt == PROMPT_ROUND) {
        // Round only where the frame's pixels are shown pixel_aspect times as
        // wide as high, as the aspect ratio of the 37 makes them.
        const int rx = static_cast<int>(static_cast<float>(PROBE_CIRCLE_R) / view.pixel_aspect + 0.5f);
        gfx::filledOvalColor(surface, PROBE_CIRCLE_X, PROBE_CIRCLE_Y, static_cast<int16_t>(rx), PROBE_CIRCLE_R,
                             0xFFE65AFFu);
    }
    // Drawn last, so the cursor stays visible over the box and the circle.
    if (view.cursor)
        inp_cursor_draw(surface, view.cursor_x, view.cursor_y);
}
