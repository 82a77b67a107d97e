// The GUI context's set-up and release: the font record Nuklear measures
// with, the clipboard hooks, the style changes and the pointer's start.
#pragma once

#include "gui/nk.h"
#include "gui/retro_font.h"

// Nuklear's nk_text_width_f: glyph_width per byte of the handle's Retro_Font.
float nk_retro_get_text_width(nk_handle handle, float height, const char *text, int len);
void nk_retro_clipbard_paste(nk_handle usr, struct nk_text_edit *edit);
void nk_retro_clipbard_copy(nk_handle usr, const char *text, int len);

// Allocates retro.font and initialises retro.ctx on it. False only when the
// font record cannot be allocated; nothing of the context is touched then.
bool gui_create(void);

// Releases the context and the font record and clears both, so a second
// call, or one without gui_create, releases nothing.
void gui_release_context(void);
void gui_release_font(void);
