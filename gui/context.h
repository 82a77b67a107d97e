// The GUI context's set-up and release: the font record Nuklear measures
// with, the clipboard hooks, the style changes and the pointer's start.
#pragma once

#include "gui/nk.h"
#include "gui/retro_font.h"

// Nuklear's nk_text_width_f: glyph_width per byte of the handle's Retro_Font.
float nk_retro_get_text_width(nk_handle handle, float height, const char *text, int len);
void nk_retro_clipbard_paste(nk_handle usr, struct nk_text_edit *edit);
void nk_retro_clipbard_copy(nk_handle usr, const char *text, int len);

// Room for one frame's GUI commands, allocated at load and never grown; the
// largest window, 2048 pixels of input state rows, needs about 19 KiB.
constexpr nk_size GUI_COMMAND_BUFFER_SIZE = 128 * 1024;

// Allocates retro.font and initialises retro.ctx on it, with the context's
// command buffer and first pool page. False when any of them cannot be
// allocated; the font record and the context are released again then, so
// retro.font is null.
bool gui_create(void);

// Releases the context and the font record and clears both, so a second
// call, or one without gui_create, releases nothing.
void gui_release_context(void);
void gui_release_font(void);
