#include "gui/settings.h"

#include "core/state.h"
#include "gui/input_display.h"
#include "input/pointer.h"

namespace {

const char *mouse_modes[] = {
    "Direct Controlled Mouse (Absolute)",
    "Virtual Mouse (Relative or Controller)",
    "Touchpad Mode (Click and Drag/Tap)",
};

// Column widths in pixels for NK_STATIC rows.
const float ratio1[] = {460.0f};
const float ratio2[] = {160.0f, 290.0f};
const float ratio2big[] = {100.0f, 350.0f};
const float ratio3[] = {50.0f, 200.0f, 200.0f};
const float ratio2small[] = {290.0f, 160.0f};

const float ROW_HEIGHT = 25.0f;

// The edited values. They outlive unloading on purpose: a game loaded again
// gets the previous session's settings written back into av. prop_width is
// 0 only before the first frame, since its property's minimum is 256.
int prop_width;
int prop_height;
int prop_pardar;  // 0: the pixel aspect ratio is edited, 1: the display aspect ratio
double prop_par;
double prop_fps;
double prop_sample_rate;

// Nuklear keeps each tab's expanded state under its hash text and seed.
struct Section {
    const char *title;
    enum nk_collapse_states initial;
    const char *hash;
    int seed;
};

const Section input_section = {"Input", NK_MAXIMIZED, "kelvane.c:75", 75};
const Section video_section = {"Video", NK_MAXIMIZED, "kelvane.c:83", 83};
const Section timing_section = {"Timing", NK_MAXIMIZED, "kelvane.c:133", 133};
const Section input_state_section = {"Full Input State", NK_MINIMIZED, "kelvane.c:146", 146};

bool push_section(struct nk_context *ctx, const Section &s)
{
    return nk_tree_push_hashed(ctx, NK_TREE_TAB, s.title, s.initial, s.hash, nk_strlen(s.hash), s.seed) != 0;
}

void input_section_content(struct nk_context *ctx)
{
    nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 2, ratio2big);
    nk_label(ctx, "Mouse Mode:", NK_TEXT_LEFT);
    inp_mousemode = nk_combo(ctx, mouse_modes, 3, inp_mousemode, 25, nk_vec2(350.0f, 200.0f));
}

// Builds the Video rows and returns the frame's display aspect ratio. W and
// H are av's size as the frame began; an edited size shows from the next frame.
double video_section_content(struct nk_context *ctx)
{
    const double w = static_cast<double>(av.base_width);
    const double h = static_cast<double>(av.base_height);

    nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 1, ratio1);
    nk_property_int(ctx, "Width:", 256, &prop_width, static_cast<int>(av.max_width), 32, 1.0f);
    nk_property_int(ctx, "Height:", 256, &prop_height, static_cast<int>(av.max_height), 32, 1.0f);

    const int old_pardar = prop_pardar;
    nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 3, ratio3);
    nk_label(ctx, "Set:", NK_TEXT_LEFT);
    if (nk_option_label(ctx, "Pixel Aspect Ratio", prop_pardar == 0))
        prop_pardar = 0;
    if (nk_option_label(ctx, "Display Aspect Ratio", prop_pardar == 1))
        prop_pardar = 1;

    double dar = static_cast<double>(av.aspect_ratio);
    if (prop_pardar == 0) {
        if (old_pardar == 1) {
            // Just switched to PAR: start from the ratio that gives the
            // current picture, snapping float noise around square pixels.
            prop_par = w / dar / h;
            if (prop_par > 0.99 && prop_par < 1.01)
                prop_par = 1.0;
        }
        nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 1, ratio1);
        nk_property_double(ctx, "Pixel Aspect Ratio:", 0.001, &prop_par, 10.0, 0.1, 0.01f);
        nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 2, ratio2);
        nk_label(ctx, "Display Aspect Ratio:", NK_TEXT_LEFT);
        // nk_labelf formats with vsnprintf (NK_INCLUDE_STANDARD_IO), so the
        // six decimals round as printf does.
        nk_labelf(ctx, NK_TEXT_RIGHT, "%.6f", dar);
        dar = w / prop_par / h;
    } else {
        nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 2, ratio2);
        nk_label(ctx, "Pixel Aspect Ratio:", NK_TEXT_LEFT);
        nk_labelf(ctx, NK_TEXT_RIGHT, "%.6f", w / dar / h);
        nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 1, ratio1);
        nk_property_double(ctx, "Display Aspect Ratio", 0.001, &dar, 10.0, 0.1, 0.01f);
    }

    nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 1, ratio1);
    if (nk_button_label(ctx, "Reset Aspect Ratio")) {
        prop_par = 1.0;
        dar = w / h;
    }
    return dar;
}

void apply_geometry(double dar)
{
    if (static_cast<unsigned>(prop_width) != av.base_width || static_cast<unsigned>(prop_height) != av.base_height ||
        static_cast<double>(av.aspect_ratio) != dar) {
        av.base_width = static_cast<unsigned>(prop_width);
        av.base_height = static_cast<unsigned>(prop_height);
        av.aspect_ratio = static_cast<float>(dar);
    }
}

void timing_section_content(struct nk_context *ctx)
{
    nk_layout_row(ctx, NK_STATIC, ROW_HEIGHT, 1, ratio1);
    nk_property_double(ctx, "Frames Per Second:", 5.0, &prop_fps, 1000.0, 1.0, 1.0f);
    nk_property_double(ctx, "Audio Sample Rate:", 100.0, &prop_sample_rate, 96000.0, 100.0, 100.0f);
}

// A new sample rate waits until the left button is up, so dragging it does
// not report every step to the host; a frame-rate change takes it along.
void apply_timing(const struct nk_context *ctx)
{
    const bool left_down = ctx->input.mouse.buttons[NK_BUTTON_LEFT].down != 0;
    if (prop_fps != av.fps || (prop_sample_rate != av.sample_rate && !left_down)) {
        av.fps = prop_fps;
        av.sample_rate = prop_sample_rate;
    }
}

}  // namespace

void retro_run_gui(void)
{
    struct nk_context *ctx = &retro.ctx;
    // Nuklear does not check its command buffer's first allocation; a context
    // left without one would write through a null pointer at the first command.
    if (!ctx->memory.memory.ptr)
        return;
    const struct nk_rect bounds = nk_rect(10.0f, 10.0f, 500.0f, static_cast<float>(av.base_height) - 20.0f);
    if (nk_begin(ctx, "", bounds, NK_WINDOW_SCROLL_AUTO_HIDE)) {
        if (prop_width == 0) {
            prop_width = static_cast<int>(av.base_width);
            prop_height = static_cast<int>(av.base_height);
            prop_pardar = 0;
            prop_par = 1.0;
            prop_fps = av.fps;
            prop_sample_rate = av.sample_rate;
        }

        if (push_section(ctx, input_section)) {
            input_section_content(ctx);
            nk_tree_pop(ctx);
        }
        if (push_section(ctx, video_section)) {
            const double dar = video_section_content(ctx);
            nk_tree_pop(ctx);
            apply_geometry(dar);
        }
        if (push_section(ctx, timing_section)) {
            timing_section_content(ctx);
            nk_tree_pop(ctx);
            apply_timing(ctx);
        }
        if (push_section(ctx, input_state_section)) {
            retro_run_input_display(ctx, ratio2small, ratio1);
            nk_tree_pop(ctx);
        }
    }
    nk_end(ctx);
}
