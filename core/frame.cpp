// retro_run: one frame, its steps in their fixed order.
#include "core/frame.h"

#include <cstring>

#include "core/audio.h"
#include "core/retro_api.h"
#include "core/state.h"
#include "gui/settings.h"
#include "input/cursor.h"
#include "input/keyboard.h"
#include "input/pointer.h"
#include "render/band_plan.h"
#include "render/surface.h"

void change_step(void)
{
    if (memcmp(&av, &av_prev, sizeof(av)) == 0)
        return;

    const bool resized = av.base_width != av_prev.base_width || av.base_height != av_prev.base_height;
    if (resized) {
        // Allocate before reporting: if memory runs out the frame keeps the
        // surface it has, at the size the host already knows.
        Retro_Surface *next = Retro_CreateRGBSurface32(static_cast<int>(av.base_width),
                                                       static_cast<int>(av.base_height));
        if (!next) {
            av.base_width = av_prev.base_width;
            av.base_height = av_prev.base_height;
            if (memcmp(&av, &av_prev, sizeof(av)) == 0)
                return;
        } else {
            Retro_FreeSurface(retro.surface);
            retro.surface = next;
        }
    }

    log_cb(RETRO_LOG_INFO, "[KELVANE] Resolution changed %ux%u @ %.3fHz AR: %.5f => %ux%u @ %.3fHz AR: %.5f\n",
           av_prev.base_width, av_prev.base_height, av_prev.fps, static_cast<double>(av_prev.aspect_ratio),
           av.base_width, av.base_height, av.fps, static_cast<double>(av.aspect_ratio));

    const bool system_change = av.max_width != av_prev.max_width || av.max_height != av_prev.max_height ||
                               av.fps != av_prev.fps || av.sample_rate != av_prev.sample_rate;
    environ_cb(system_change ? RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO : RETRO_ENVIRONMENT_SET_GEOMETRY, &av);

    memcpy(&av_prev, &av, sizeof(av));
}

void retro_run(void)
{
    bool updated = false;
    environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated);

    // The contract: one poll per retro_run before any input is read. Strict
    // hosts (retro-gtk, RetroArch's normal poll mode) refresh input only here.
    if (input_poll_cb)
        input_poll_cb();

    // Only a successful load makes the surface and the GUI; a host that runs
    // frames after a failed load gets its audio but no picture.
    if (!retro.surface || !retro.font) {
        audio_step();
        return;
    }

    nk_input_begin(&retro.ctx);
    inp_pointer_step();
    inp_keyboard_step();
    nk_input_end(&retro.ctx);

    retro_run_gui();

    change_step();

    // The cursor goes over the frame where the GUI's pointer is now.
    const int cursor_x = static_cast<int>(retro.ctx.input.mouse.pos.x);
    const int cursor_y = static_cast<int>(retro.ctx.input.mouse.pos.y);
    const Retro_Rect cursor_box = inp_cursor_box(cursor_x, cursor_y);
    nk_retro_draw_frame(retro.surface, &retro.ctx, 0x1E1E1EFFu, &cursor_box);
    nk_clear(&retro.ctx);

    inp_cursor_draw(retro.surface, cursor_x, cursor_y);

    video_cb(retro.surface->pixels, av.base_width, av.base_height, static_cast<size_t>(av.base_width) * 4);
    audio_step();
}
