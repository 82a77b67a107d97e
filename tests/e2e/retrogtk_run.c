// Runs a libretro core in retro-gtk, headless, driven by a small subset of
// kelvane-host's script language, so that one script drives both frontends:
//
//   run N              N iterations of the core
//   point X Y          pointer index 0 on port 0 onto pixel (X, Y) of the last frame
//   input 0 joypad 0 y V   joypad Y on port 0 held (V != 0) or released
//   png FILE           the last frame as an RGB PNG
//   key V [other]      a press and a release of GDK keyval V on the window
//                      given to retro_core_set_keyboard, or on another one;
//                      needs a display
//
// Every log line of the core is written to LOG, one per line, after a line
// "frame N WxH aspect=A" for the frame of the iteration that wrote it. A
// controller state set before an iteration reaches the core at that
// iteration's input poll: retro-gtk writes it to retro-runner's shared memory
// when the controller emits state-changed, and retro-runner copies it from
// there only inside the poll callback.
//
// With --live the core runs as a person plays it instead: at its own rate
// (retro_core_run) in a window whose core view is the keyboard and every
// controller, so X input drives it. The save directory is given. It ends
// one frame after a log line that holds "[KELVANE PROBE] done " (the probe
// writes its report file right after that line), or on SIGTERM.
//
// usage: retrogtk_run CORE SCRIPT LOG
//        retrogtk_run --live CORE SAVE_DIR LOG
#define RETRO_GTK_USE_UNSTABLE_API
#include <glib-unix.h>
#include <retro-gtk.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// A boot that fails inside retro-runner never returns: a whole run gets this
// long; a live one, where a person has up to three prompts of 20 s, longer.
enum { RUN_TIMEOUT_SECONDS = 60, LIVE_TIMEOUT_SECONDS = 180 };

// One controller for port 0 that is a pointer and a joypad at once.
typedef struct {
    GObject parent;
    gint16 pointer_x, pointer_y;
    gboolean button_y;
} TestController;

typedef struct {
    GObjectClass parent;
} TestControllerClass;

static void test_controller_iface_init(RetroControllerInterface *iface);

G_DEFINE_TYPE_WITH_CODE(TestController, test_controller, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(RETRO_TYPE_CONTROLLER, test_controller_iface_init))

static gint16 test_controller_get_input_state(RetroController *base, RetroInput *input)
{
    TestController *self = (TestController *)base;
    RetroJoypadId joypad;
    RetroPointerId pointer;
    if (retro_input_get_pointer(input, &pointer)) {
        if (pointer == RETRO_POINTER_ID_X)
            return self->pointer_x;
        if (pointer == RETRO_POINTER_ID_Y)
            return self->pointer_y;
        return 0;
    }
    if (retro_input_get_joypad(input, &joypad))
        return joypad == RETRO_JOYPAD_ID_Y && self->button_y;
    return 0;
}

static RetroControllerType test_controller_get_controller_type(RetroController *base)
{
    (void)base;
    return RETRO_CONTROLLER_TYPE_JOYPAD;
}

static guint64 test_controller_get_capabilities(RetroController *base)
{
    (void)base;
    return (1 << RETRO_CONTROLLER_TYPE_JOYPAD) | (1 << RETRO_CONTROLLER_TYPE_POINTER);
}

static gboolean test_controller_get_supports_rumble(RetroController *base)
{
    (void)base;
    return FALSE;
}

static void test_controller_set_rumble_state(RetroController *base, RetroRumbleEffect effect,
                                             guint16 strength)
{
    (void)base, (void)effect, (void)strength;
}

static void test_controller_iface_init(RetroControllerInterface *iface)
{
    iface->get_input_state = test_controller_get_input_state;
    iface->get_controller_type = test_controller_get_controller_type;
    iface->get_capabilities = test_controller_get_capabilities;
    iface->get_supports_rumble = test_controller_get_supports_rumble;
    iface->set_rumble_state = test_controller_set_rumble_state;
}

static void test_controller_class_init(TestControllerClass *klass) { (void)klass; }
static void test_controller_init(TestController *self) { (void)self; }

typedef struct {
    FILE *log;
    guint frames;           // video-output signals seen
    GdkPixbuf *last_frame;  // a copy of the last one
    gboolean crashed;
    GtkWidget *keyboard, *other;  // made at the first key
    gboolean live;
    gboolean done_logged;  // live: the probe's done line came; quit at the next frame
    GMainLoop *loop;       // live
} Run;

// The aspect ratio comes with the frame; the core's frame rate does not: it
// reaches retro_core_get_frames_per_second a D-Bus property change later, in
// no fixed frame, so it is left out.
static void on_video_output(RetroCore *core, RetroPixdata *pixdata, Run *run)
{
    (void)core;
    ++run->frames;
    g_clear_object(&run->last_frame);
    if (run->live) {
        if (run->done_logged)
            g_main_loop_quit(run->loop);
        return;
    }
    run->last_frame = retro_pixdata_to_pixbuf(pixdata);
    fprintf(run->log, "frame %u %dx%d aspect=%.5f\n", run->frames, retro_pixdata_get_width(pixdata),
            retro_pixdata_get_height(pixdata), retro_pixdata_get_aspect_ratio(pixdata));
}

static void on_log(RetroCore *core, const gchar *domain, GLogLevelFlags level, const gchar *message,
                   Run *run)
{
    (void)core, (void)domain, (void)level;
    fprintf(run->log, "%s%s", message, g_str_has_suffix(message, "\n") ? "" : "\n");
    run->done_logged |= strstr(message, "[KELVANE PROBE] done ") != NULL;
}

static void on_crashed(RetroCore *core, const gchar *message, Run *run)
{
    (void)core;
    fprintf(stderr, "retrogtk_run: the core crashed: %s\n", message);
    run->crashed = TRUE;
}

// A thread, not a main-loop timeout: the boot blocks the main thread in a
// D-Bus call when retro-runner dies.
static gpointer timeout_thread(gpointer data)
{
    const int seconds = GPOINTER_TO_INT(data);
    g_usleep((gulong)seconds * G_USEC_PER_SEC);
    fprintf(stderr, "retrogtk_run: no result after %d s\n", seconds);
    _exit(1);
    return NULL;
}

// The smallest pointer value that the core's mapping (n * (v + 32767) + n / 2 - 1) / 65534
// puts on pixel p of n, as kelvane-host's `point` chooses it.
static gboolean pointer_coordinate(guint p, guint n, gint16 *value)
{
    if (n == 0 || n > 65534 || p > n)
        return FALSE;
    gint64 need = (gint64)p * 65534 - (n / 2 - 1);
    gint64 u = need <= 0 ? 0 : (need + n - 1) / n;
    if (u > 65534 || (n * (guint32)u + (n / 2 - 1)) / 65534u != p)
        return FALSE;
    *value = (gint16)(u - 32767);
    return TRUE;
}

// One retro_run. retro-gtk emits video-output before the iteration returns;
// the core's log lines come as D-Bus signals that were sent before the
// iteration's reply, so the main loop has them queued by then.
static gboolean iterate(RetroCore *core, Run *run)
{
    guint before = run->frames;
    retro_core_iteration(core);
    while (g_main_context_iteration(NULL, FALSE))
        ;
    if (run->frames != before + 1 && !run->crashed)
        fprintf(stderr, "retrogtk_run: iteration %u handed over %u frames\n", before + 1, run->frames - before);
    return run->frames == before + 1 && !run->crashed;
}

// retro-gtk's pixbuf carries an alpha channel; the PNG holds the RGB the core drew.
static GdkPixbuf *rgb_copy(GdkPixbuf *frame)
{
    int w = gdk_pixbuf_get_width(frame), h = gdk_pixbuf_get_height(frame);
    int step = gdk_pixbuf_get_n_channels(frame), from_stride = gdk_pixbuf_get_rowstride(frame);
    GdkPixbuf *rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    int to_stride = gdk_pixbuf_get_rowstride(rgb);
    const guchar *from = gdk_pixbuf_read_pixels(frame);
    guchar *to = gdk_pixbuf_get_pixels(rgb);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            memcpy(to + y * to_stride + x * 3, from + y * from_stride + x * step, 3);
    return rgb;
}

static GtkWidget *shown_window(void)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_show(window);
    return window;
}

// retro-gtk hands the core the key events of the widget it was given.
static void send_key(GtkWidget *widget, guint keyval)
{
    GdkEvent *event = gdk_event_new(GDK_KEY_PRESS);
    GdkSeat *seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    event->key.window = g_object_ref(gtk_widget_get_window(widget));
    event->key.keyval = keyval;
    event->key.time = GDK_CURRENT_TIME;
    gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_widget_event(widget, event);
    event->key.type = GDK_KEY_RELEASE;
    gtk_widget_event(widget, event);
    gdk_event_free(event);
}

static int fail(const char *script, int line, const char *what)
{
    fprintf(stderr, "%s:%d: %s\n", script, line, what);
    return 1;
}

static int run_script(RetroCore *core, TestController *pad, Run *run, const char *script)
{
    FILE *in = fopen(script, "r");
    if (!in) {
        perror(script);
        return 1;
    }
    int status = 0;
    char text[256];
    for (int line = 1; status == 0 && fgets(text, sizeof text, in); ++line) {
        char *hash = strchr(text, '#');
        if (hash)
            *hash = '\0';
        char word[16] = "", file[200], target[16] = "";
        unsigned n, x, y;
        int v;
        if (sscanf(text, "%15s", word) != 1)
            continue;
        if (sscanf(text, " run %u", &n) == 1) {
            while (status == 0 && n--)
                status = iterate(core, run) ? 0 : 1;
        } else if (sscanf(text, " point %u %u", &x, &y) == 2) {
            guint w = run->last_frame ? gdk_pixbuf_get_width(run->last_frame) : 640;
            guint h = run->last_frame ? gdk_pixbuf_get_height(run->last_frame) : 480;
            if (!pointer_coordinate(x, w, &pad->pointer_x) || !pointer_coordinate(y, h, &pad->pointer_y))
                status = fail(script, line, "point outside the frame");
            retro_controller_emit_state_changed(RETRO_CONTROLLER(pad));
        } else if (sscanf(text, " input 0 joypad 0 y %d", &v) == 1) {
            pad->button_y = v != 0;
            retro_controller_emit_state_changed(RETRO_CONTROLLER(pad));
        } else if (sscanf(text, " key %u %15s", &n, target) >= 1) {
            if (!run->keyboard && gtk_init_check(NULL, NULL)) {
                run->keyboard = shown_window();
                run->other = shown_window();
                retro_core_set_keyboard(core, run->keyboard);
            }
            if (!run->keyboard)
                status = fail(script, line, "key needs a display");
            else if (target[0] && strcmp(target, "other") != 0)
                status = fail(script, line, "key V takes nothing or \"other\" after V");
            else
                send_key(strcmp(target, "other") == 0 ? run->other : run->keyboard, n);
        } else if (sscanf(text, " png %199s", file) == 1) {
            g_autoptr(GError) error = NULL;
            if (!run->last_frame) {
                status = fail(script, line, "png before the first frame");
            } else {
                g_autoptr(GdkPixbuf) rgb = rgb_copy(run->last_frame);
                if (!gdk_pixbuf_save(rgb, file, "png", &error, NULL))
                    status = fail(script, line, error->message);
            }
        } else {
            status = fail(script, line, "not one of: run N, point X Y, input 0 joypad 0 y V, png FILE, key V [other]");
        }
    }
    fclose(in);
    return status;
}

static gboolean on_sigterm(gpointer data)
{
    g_main_loop_quit(((Run *)data)->loop);
    return G_SOURCE_REMOVE;
}

// The window a person would play in: the core view at the core's frame
// size, the keyboard, the joypad (retro-gtk's default keys), the mouse and
// the pointer all from it.
static void run_live(RetroCore *core, Run *run)
{
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    RetroCoreView *view = retro_core_view_new();
    g_autoptr(RetroKeyJoypadMapping) mapping = retro_key_joypad_mapping_new_default();
    retro_core_view_set_key_joypad_mapping(view, mapping);
    retro_core_view_set_core(view, core);
    retro_core_view_set_as_default_controller(view, core);
    retro_core_set_keyboard(core, GTK_WIDGET(view));
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));

    run->loop = g_main_loop_new(NULL, FALSE);
    g_unix_signal_add(SIGTERM, on_sigterm, run);
    retro_core_run(core);
    g_main_loop_run(run->loop);
    retro_core_stop(core);
    retro_core_set_keyboard(core, NULL);
    retro_core_view_set_core(view, NULL);
    gtk_widget_destroy(window);
    g_main_loop_unref(run->loop);
}

int main(int argc, char **argv)
{
    Run run = {0};
    run.live = argc == 5 && strcmp(argv[1], "--live") == 0;
    if (run.live) {
        ++argv;
        --argc;
    }
    if (argc != 4) {
        fprintf(stderr, "usage: retrogtk_run CORE SCRIPT LOG\n       retrogtk_run --live CORE SAVE_DIR LOG\n");
        return 2;
    }
    if (run.live && !gtk_init_check(NULL, NULL)) {
        fprintf(stderr, "retrogtk_run: --live needs a display\n");
        return 1;
    }
    // retro-runner crashes on a missing file, and only after D-Bus's 25 s.
    if (!g_file_test(argv[1], G_FILE_TEST_IS_REGULAR)) {
        fprintf(stderr, "retrogtk_run: %s: no such file\n", argv[1]);
        return 1;
    }
    // retro-gtk starts retro-runner with the application name among its
    // arguments; without one the runner aborts and the boot never returns.
    g_set_application_name("retrogtk_run");
    g_thread_unref(g_thread_new("timeout", timeout_thread,
                                GINT_TO_POINTER(run.live ? LIVE_TIMEOUT_SECONDS : RUN_TIMEOUT_SECONDS)));

    run.log = fopen(argv[3], "w");
    if (!run.log) {
        perror(argv[3]);
        return 1;
    }
    setvbuf(run.log, NULL, _IOLBF, 0);

    RetroCore *core = retro_core_new(argv[1]);
    TestController *pad = g_object_new(test_controller_get_type(), NULL);
    g_signal_connect(core, "video-output", G_CALLBACK(on_video_output), &run);
    g_signal_connect(core, "log", G_CALLBACK(on_log), &run);
    g_signal_connect(core, "crashed", G_CALLBACK(on_crashed), &run);
    if (run.live)
        retro_core_set_save_directory(core, argv[2]);
    else
        retro_core_set_controller(core, 0, RETRO_CONTROLLER(pad));

    g_autoptr(GError) error = NULL;
    retro_core_boot(core, &error);
    if (error || run.crashed) {
        fprintf(stderr, "retrogtk_run: boot failed: %s\n", error ? error->message : "retro-runner crashed");
        return 1;
    }
    int status = 0;
    if (run.live)
        run_live(core, &run);
    else
        status = run_script(core, pad, &run, argv[2]);
    fclose(run.log);
    g_clear_object(&run.last_frame);
    if (run.keyboard)
        retro_core_set_keyboard(core, NULL);
    g_object_unref(core);
    g_object_unref(pad);
    return status;
}
