#include "gui/context.h"

#include <cstdlib>
#include <cstring>

#include "core/state.h"

float nk_retro_get_text_width(nk_handle handle, float height, const char *text, int len)
{
    (void)height;
    const auto *font = static_cast<const Retro_Font *>(handle.ptr);
    if (!text || !font)
        return 0.0f;
    return static_cast<float>(font->glyph_width * len);
}

void nk_retro_clipbard_paste(nk_handle usr, struct nk_text_edit *edit)
{
    (void)usr;
    (void)edit;
}

void nk_retro_clipbard_copy(nk_handle usr, const char *text, int len)
{
    (void)usr;
    (void)text;
    (void)len;
}

namespace {

// Nuklear allocates the pool's first page inside the first nk_begin and
// grows the command buffer in the middle of a frame, and survives neither
// allocation failing: it writes through the null page, or drops the old
// buffer and writes through null at the next command. Both are therefore
// made here, where a failure can still fail the load. The buffer is marked
// fixed so Nuklear never grows it: a frame that outgrew it would only lose
// its last commands. The window, its combo popup and its one value table
// take three of the page's elements, so no second page is ever needed.
bool gui_reserve_memory(void)
{
    struct nk_buffer *commands = &retro.ctx.memory;
    const struct nk_allocator alloc = commands->pool;
    nk_buffer_free(commands);
    nk_buffer_init(commands, &alloc, GUI_COMMAND_BUFFER_SIZE);
    if (!commands->memory.ptr)
        return false;
    commands->type = NK_BUFFER_FIXED;

    struct nk_pool *pool = &retro.ctx.pool;
    // The size Nuklear gives each of its pages.
    const nk_size page_size = sizeof(struct nk_page) + pool->capacity * sizeof(union nk_page_data);
    auto *page = static_cast<struct nk_page *>(pool->alloc.alloc(pool->alloc.userdata, nullptr, page_size));
    if (!page)
        return false;
    page->size = 0;
    page->next = nullptr;
    pool->pages = page;
    return true;
}

}  // namespace

bool gui_create(void)
{
    retro.font = static_cast<Retro_Font *>(calloc(1, sizeof(Retro_Font)));
    if (!retro.font)
        return false;
    Retro_Font *font = retro.font;
    font->glyph_width = 8;
    font->glyph_height = 8;
    font->user_font.userdata.ptr = font;
    font->user_font.height = 8.0f;
    font->user_font.width = nk_retro_get_text_width;

    nk_init_default(&retro.ctx, &font->user_font);
    if (!gui_reserve_memory()) {
        gui_release_context();
        gui_release_font();
        return false;
    }

    retro.ctx.clip.userdata = nk_handle_ptr(nullptr);
    retro.ctx.clip.paste = nk_retro_clipbard_paste;
    retro.ctx.clip.copy = nk_retro_clipbard_copy;

    struct nk_style *style = &retro.ctx.style;
    style->option.cursor_normal.data.color = nk_rgba(200, 200, 200, 255);
    style->option.cursor_hover.data.color = nk_rgba(255, 255, 255, 255);
    style->option.spacing = 6.0f;
    style->option.border = -2.0f;
    style->property.inc_button.touch_padding = nk_vec2(5.0f, 5.0f);
    style->property.dec_button.touch_padding = nk_vec2(5.0f, 5.0f);

    retro.ctx.input.mouse.pos = nk_vec2(250.0f, 165.0f);
    return true;
}

void gui_release_context(void)
{
    // nk_free releases only a dynamic buffer.
    retro.ctx.memory.type = NK_BUFFER_DYNAMIC;
    nk_free(&retro.ctx);
    // nk_free leaves the pool's page list pointing at freed pages; clearing the
    // whole context makes a later release find nothing to free.
    memset(&retro.ctx, 0, sizeof(retro.ctx));
}

void gui_release_font(void)
{
    free(retro.font);
    retro.font = nullptr;
}
