/* A small stand-in for an EMR application: labelled text fields and buttons,
 * optionally below a browser-like address bar. Tests paste and type into it
 * and read the result back, either through AT-SPI (every control has an
 * accessible id) or from the state it reports on every change:
 *   - the file given with --state-file, replaced atomically, and
 *   - one "state {json}" line on standard output.
 * Once the window is mapped it prints "ready {json}" with the same record.
 *
 * Options (repeatable ones keep their order on screen):
 *   --title TEXT          window title (default "Test EMR")
 *   --mode form|browser   browser adds the address bar, back and reload buttons
 *   --url TEXT            address bar contents (browser mode)
 *   --field ID:LABEL      one-line text field
 *   --area ID:LABEL       multi-line text field
 *   --button ID:LABEL     push button; clicks are counted
 *   --text TEXT           static text, e.g. a patient banner
 *   --value ID=TEXT       initial contents of a field
 *   --state-file PATH     where to write the state record
 *   --geometry WxH[+X+Y]  window size and position
 *   --layout chart|soap   soap: the fields below, each framed in a marker colour
 *   --marker ID=COLOUR    frame a control in red, green, blue, yellow, cyan or magenta
 * Field-filling modes (ID names a text field):
 *   --recreate-on-click ID  the first press in the field replaces it by a new control in the
 *                           same place with the same text and no focus (a new accessible)
 *   --focus-jump ID=OTHER   whenever the field gets the focus, it moves on to OTHER
 *   --max-chars ID=N        the field keeps its first N characters; the rest of a paste is lost
 *   --swallow-paste ID      a one-line field ignores pastes (its paste-clipboard stopped)
 *   --undo ID               Ctrl+Z in a one-line field puts back the text before its last change
 *                           (GTK 3 entries have no undo of their own)
 *   --lines ID=N            a multi-line field starts with N lines of earlier text, enough to
 *                           scroll (--value ID=TEXT pre-fills any field)
 *   --move-after-paste PX   after the first paste (an insertion of several characters) the
 *                           window moves PX pixels to the right
 * Events go to standard output as lines between the state lines, in the order they happen:
 *   focus ID, press ID (mouse press in a field), click ID (button), insert ID CHARS (characters
 *   that landed), recreated ID, moved PX, swallowed ID (a paste ignored), undo ID (Ctrl+Z).
 * With NO_AT_BRIDGE=1 in the environment GTK loads no accessibility bridge: the window works
 * the same but shows nothing through AT-SPI.
 * Without any --field, --area or --button it shows a default chart form.
 *
 * The soap layout, top to bottom (after any --text lines and controls given before it):
 *   chief-complaint "Chief complaint"  one line   cyan
 *   subjective      "Subjective"       several    red
 *   objective       "Objective"        several    green
 *   assessment      "Assessment"       several    blue
 *   plan            "Plan"             several    yellow
 *   sign "Sign" (magenta), save "Save"  buttons
 * A marker is a pure colour filling a 6 px band right around the control, so the band's inner
 * edge is the control's own rectangle (its accessible extents). The window keeps the window
 * manager's decorations and takes any size --geometry gives.
 *
 * Tests run copies of this binary under other names (the copy's name is what
 * /proc/PID/exe and WM_CLASS show), so nothing here depends on argv[0]. */
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <json-glib/json-glib.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef enum { ITEM_FIELD, ITEM_AREA, ITEM_BUTTON, ITEM_TEXT } ItemKind;

/* Pure colours a locator can find in a picture. The set is closed under exchanging the red
 * and blue channels (red<->blue, yellow<->cyan, green and magenta stay), so a picture with its
 * channels swapped still shows every marker, only on other fields. */
typedef struct {
    const char *name;
    double r, g, b;
} Marker;

static const Marker markers[] = {
    {"red", 1, 0, 0},    {"green", 0, 1, 0},  {"blue", 0, 0, 1},
    {"yellow", 1, 1, 0}, {"cyan", 0, 1, 1},   {"magenta", 1, 0, 1},
};

/* Width of a marker frame around its control, in pixels. */
#define MARKER_WIDTH 6

typedef struct Item {
    ItemKind kind;
    char *id;
    char *label;
    GtkWidget *widget;
    GtkTextBuffer *buffer; /* ITEM_AREA */
    int clicks;            /* ITEM_BUTTON */
    const Marker *marker;  /* frame colour, or NULL */
    GtkWidget *holder;     /* what the control is packed in, when it can be re-created */
    GtkWidget *label_widget;
    int max_chars;         /* > 0: text beyond this many characters is dropped */
    const struct Item *jump_to; /* focus moves on to this control */
    gboolean recreate, recreated;
    gboolean swallow_paste, undo;
    char *undo_text;       /* the text before the last change, for --undo */
} Item;

typedef struct {
    char *title;
    gboolean browser;
    char *url;
    char *state_file;
    int width, height, x, y;
    gboolean positioned;
    GPtrArray *items;  /* Item* */
    GHashTable *values; /* id -> initial text */
    GHashTable *marker_of; /* id -> const Marker* */
    gboolean soap;
    GPtrArray *item_options; /* char*: option, id, value, ... applied once the items exist */
    int move_after_paste;    /* pixels; 0 = never */
    gboolean moved;
    GtkWidget *window;
    GtkWidget *address;
    GPtrArray *navigations; /* char*, addresses entered with Enter */
    int back_clicks, reload_clicks;
    const char *focus;
    guint64 seq;
    gboolean ready;
} App;

static App app;

static void die(const char *message, const char *detail) {
    fprintf(stderr, "tavo-test-emr: %s%s%s\n", message, detail ? ": " : "", detail ? detail : "");
    exit(2);
}

static void add_item(ItemKind kind, const char *spec) {
    Item *item = g_new0(Item, 1);
    item->kind = kind;
    if (kind == ITEM_TEXT) {
        item->label = g_strdup(spec);
    } else {
        const char *colon = strchr(spec, ':');
        if (!colon || colon == spec || !colon[1]) die("expected ID:LABEL", spec);
        item->id = g_strndup(spec, (gsize)(colon - spec));
        item->label = g_strdup(colon + 1);
        for (guint i = 0; i < app.items->len; i++) {
            const Item *other = g_ptr_array_index(app.items, i);
            if (other->id && strcmp(other->id, item->id) == 0) die("duplicate id", item->id);
        }
    }
    g_ptr_array_add(app.items, item);
}

static void add_default_form(void) {
    add_item(ITEM_FIELD, "patient-name:Patient name");
    add_item(ITEM_FIELD, "date-of-birth:Date of birth");
    add_item(ITEM_FIELD, "health-card:Health card");
    add_item(ITEM_AREA, "subjective:Subjective");
    add_item(ITEM_AREA, "objective:Objective");
    add_item(ITEM_AREA, "assessment:Assessment");
    add_item(ITEM_AREA, "plan:Plan");
    add_item(ITEM_BUTTON, "save:Save");
    add_item(ITEM_BUTTON, "sign:Sign");
}

/* Four multi-line fields and one single-line field, each framed in its own marker colour,
 * and Sign (framed too, so a test can aim a click at it) and Save. */
static void add_soap_form(void) {
    static const struct {
        ItemKind kind;
        const char *spec, *marker;
    } soap[] = {
        {ITEM_FIELD, "chief-complaint:Chief complaint", "cyan"},
        {ITEM_AREA, "subjective:Subjective", "red"},
        {ITEM_AREA, "objective:Objective", "green"},
        {ITEM_AREA, "assessment:Assessment", "blue"},
        {ITEM_AREA, "plan:Plan", "yellow"},
        {ITEM_BUTTON, "sign:Sign", "magenta"},
        {ITEM_BUTTON, "save:Save", NULL},
    };
    for (size_t i = 0; i < G_N_ELEMENTS(soap); i++) {
        add_item(soap[i].kind, soap[i].spec);
        Item *item = g_ptr_array_index(app.items, app.items->len - 1);
        if (soap[i].marker && !g_hash_table_contains(app.marker_of, item->id)) {
            for (size_t m = 0; m < G_N_ELEMENTS(markers); m++) {
                if (strcmp(markers[m].name, soap[i].marker) == 0) {
                    g_hash_table_insert(app.marker_of, g_strdup(item->id), (gpointer)&markers[m]);
                }
            }
        }
    }
}

static const Marker *marker_named(const char *name) {
    for (size_t m = 0; m < G_N_ELEMENTS(markers); m++) {
        if (strcmp(markers[m].name, name) == 0) return &markers[m];
    }
    die("unknown marker colour (red, green, blue, yellow, cyan, magenta)", name);
    return NULL;
}

static Item *item_with_id(const char *id) {
    for (guint i = 0; i < app.items->len; i++) {
        Item *item = g_ptr_array_index(app.items, i);
        if (item->id && strcmp(item->id, id) == 0) return item;
    }
    return NULL;
}

static int positive_count(const char *text, const char *opt) {
    char *end = NULL;
    long n = strtol(text, &end, 10);
    if (*end || n <= 0 || n > 100000) die("expected a positive count after", opt);
    return (int)n;
}

/* The options that name a text field, once every control is known. */
static void apply_item_options(void) {
    for (guint i = 0; i + 2 < app.item_options->len; i += 3) {
        const char *opt = g_ptr_array_index(app.item_options, i);
        const char *id = g_ptr_array_index(app.item_options, i + 1);
        const char *val = g_ptr_array_index(app.item_options, i + 2);
        Item *item = item_with_id(id);
        if (!item || (item->kind != ITEM_FIELD && item->kind != ITEM_AREA)) die("no text field with the id", id);
        if (strcmp(opt, "--recreate-on-click") == 0) {
            item->recreate = TRUE;
        } else if (strcmp(opt, "--swallow-paste") == 0 || strcmp(opt, "--undo") == 0) {
            if (item->kind != ITEM_FIELD) die("needs a one-line field, not", id);
            if (opt[2] == 's') item->swallow_paste = TRUE;
            else item->undo = TRUE;
        } else if (strcmp(opt, "--max-chars") == 0) {
            item->max_chars = positive_count(val, opt);
        } else if (strcmp(opt, "--focus-jump") == 0) {
            item->jump_to = item_with_id(val);
            if (!item->jump_to || item->jump_to == item || !item->jump_to->id) die("--focus-jump needs another control's id, not", val);
        } else if (strcmp(opt, "--lines") == 0) {
            if (item->kind != ITEM_AREA) die("--lines needs a multi-line field, not", id);
            int n = positive_count(val, opt);
            GString *text = g_string_new(NULL);
            for (int line = 1; line <= n; line++) g_string_append_printf(text, "%sEarlier entry, line %d", line > 1 ? "\n" : "", line);
            g_hash_table_replace(app.values, g_strdup(id), g_string_free(text, FALSE));
        }
    }
}

static void parse_geometry(const char *text) {
    int w = 0, h = 0, x = 0, y = 0;
    char extra;
    if (sscanf(text, "%dx%d+%d+%d%c", &w, &h, &x, &y, &extra) == 4) {
        app.positioned = TRUE;
    } else if (sscanf(text, "%dx%d%c", &w, &h, &extra) != 2) {
        die("expected --geometry WxH or WxH+X+Y", text);
    }
    if (w <= 0 || h <= 0) die("window size must be positive", text);
    app.width = w;
    app.height = h;
    app.x = x;
    app.y = y;
}

static void parse_args(int argc, char **argv) {
    app.title = g_strdup("Test EMR");
    app.url = g_strdup("https://emr.example.test/chart");
    app.width = 900;
    app.height = 720;
    app.items = g_ptr_array_new();
    app.values = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
    app.navigations = g_ptr_array_new_with_free_func(g_free);
    app.marker_of = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, NULL);
    app.item_options = g_ptr_array_new();
    for (int i = 1; i < argc; i++) {
        const char *opt = argv[i];
        if (i + 1 >= argc) die("missing value after", opt);
        const char *val = argv[++i];
        if (strcmp(opt, "--title") == 0) {
            g_free(app.title);
            app.title = g_strdup(val);
        } else if (strcmp(opt, "--mode") == 0) {
            if (strcmp(val, "browser") == 0) app.browser = TRUE;
            else if (strcmp(val, "form") != 0) die("--mode is form or browser, not", val);
        } else if (strcmp(opt, "--layout") == 0) {
            if (strcmp(val, "soap") == 0) app.soap = TRUE;
            else if (strcmp(val, "chart") != 0) die("--layout is chart or soap, not", val);
        } else if (strcmp(opt, "--marker") == 0) {
            const char *eq = strchr(val, '=');
            if (!eq || eq == val) die("expected --marker ID=COLOUR", val);
            g_hash_table_replace(app.marker_of, g_strndup(val, (gsize)(eq - val)), (gpointer)marker_named(eq + 1));
        } else if (strcmp(opt, "--url") == 0) {
            g_free(app.url);
            app.url = g_strdup(val);
        } else if (strcmp(opt, "--field") == 0) {
            add_item(ITEM_FIELD, val);
        } else if (strcmp(opt, "--area") == 0) {
            add_item(ITEM_AREA, val);
        } else if (strcmp(opt, "--button") == 0) {
            add_item(ITEM_BUTTON, val);
        } else if (strcmp(opt, "--text") == 0) {
            add_item(ITEM_TEXT, val);
        } else if (strcmp(opt, "--value") == 0) {
            const char *eq = strchr(val, '=');
            if (!eq || eq == val) die("expected --value ID=TEXT", val);
            g_hash_table_replace(app.values, g_strndup(val, (gsize)(eq - val)), g_strdup(eq + 1));
        } else if (strcmp(opt, "--recreate-on-click") == 0 || strcmp(opt, "--max-chars") == 0 ||
                   strcmp(opt, "--focus-jump") == 0 || strcmp(opt, "--lines") == 0 ||
                   strcmp(opt, "--swallow-paste") == 0 || strcmp(opt, "--undo") == 0) {
            const char *eq = strchr(val, '=');
            gboolean needs_value = strcmp(opt, "--recreate-on-click") != 0 && strcmp(opt, "--swallow-paste") != 0 &&
                                   strcmp(opt, "--undo") != 0;
            if (needs_value && (!eq || eq == val || !eq[1])) die("expected ID=VALUE after", opt);
            g_ptr_array_add(app.item_options, (gpointer)opt);
            g_ptr_array_add(app.item_options, needs_value ? g_strndup(val, (gsize)(eq - val)) : g_strdup(val));
            g_ptr_array_add(app.item_options, needs_value ? (gpointer)(eq + 1) : NULL);
        } else if (strcmp(opt, "--move-after-paste") == 0) {
            char *end = NULL;
            long px = strtol(val, &end, 10);
            if (!*val || *end || px == 0 || px < -1000 || px > 1000) die("expected pixels after --move-after-paste", val);
            app.move_after_paste = (int)px;
        } else if (strcmp(opt, "--state-file") == 0) {
            app.state_file = g_strdup(val);
        } else if (strcmp(opt, "--geometry") == 0) {
            parse_geometry(val);
        } else {
            die("unknown option", opt);
        }
    }
    gboolean has_controls = FALSE;
    for (guint i = 0; i < app.items->len; i++) {
        if (((Item *)g_ptr_array_index(app.items, i))->kind != ITEM_TEXT) has_controls = TRUE;
    }
    if (app.soap) add_soap_form();
    else if (!has_controls) add_default_form();
    for (guint i = 0; i < app.items->len; i++) {
        Item *item = g_ptr_array_index(app.items, i);
        if (item->id) item->marker = g_hash_table_lookup(app.marker_of, item->id);
    }
    apply_item_options();
}

static char *item_text(const Item *item) {
    if (item->kind == ITEM_FIELD) return g_strdup(gtk_entry_get_text(GTK_ENTRY(item->widget)));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(item->buffer, &start, &end);
    return gtk_text_buffer_get_text(item->buffer, &start, &end, FALSE);
}

static char *state_json(void) {
    JsonBuilder *b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "pid");
    json_builder_add_int_value(b, getpid());
    json_builder_set_member_name(b, "window");
    GdkWindow *gdk_window = app.window ? gtk_widget_get_window(app.window) : NULL;
    if (gdk_window && GDK_IS_X11_WINDOW(gdk_window)) {
        char xid[32];
        snprintf(xid, sizeof xid, "0x%lx", (unsigned long)gdk_x11_window_get_xid(gdk_window));
        json_builder_add_string_value(b, xid);
    } else {
        json_builder_add_null_value(b);
    }
    json_builder_set_member_name(b, "seq");
    json_builder_add_int_value(b, (gint64)app.seq);
    json_builder_set_member_name(b, "title");
    json_builder_add_string_value(b, app.title);
    json_builder_set_member_name(b, "mode");
    json_builder_add_string_value(b, app.browser ? "browser" : "form");
    json_builder_set_member_name(b, "focus");
    if (app.focus) json_builder_add_string_value(b, app.focus);
    else json_builder_add_null_value(b);
    if (app.browser) {
        json_builder_set_member_name(b, "address");
        json_builder_add_string_value(b, gtk_entry_get_text(GTK_ENTRY(app.address)));
        json_builder_set_member_name(b, "navigations");
        json_builder_begin_array(b);
        for (guint i = 0; i < app.navigations->len; i++) {
            json_builder_add_string_value(b, g_ptr_array_index(app.navigations, i));
        }
        json_builder_end_array(b);
    }
    json_builder_set_member_name(b, "fields");
    json_builder_begin_object(b);
    for (guint i = 0; i < app.items->len; i++) {
        const Item *item = g_ptr_array_index(app.items, i);
        if (item->kind != ITEM_FIELD && item->kind != ITEM_AREA) continue;
        char *text = item_text(item);
        json_builder_set_member_name(b, item->id);
        json_builder_add_string_value(b, text);
        g_free(text);
    }
    json_builder_end_object(b);
    json_builder_set_member_name(b, "buttons");
    json_builder_begin_object(b);
    if (app.browser) {
        json_builder_set_member_name(b, "back");
        json_builder_add_int_value(b, app.back_clicks);
        json_builder_set_member_name(b, "reload");
        json_builder_add_int_value(b, app.reload_clicks);
    }
    for (guint i = 0; i < app.items->len; i++) {
        const Item *item = g_ptr_array_index(app.items, i);
        if (item->kind != ITEM_BUTTON) continue;
        json_builder_set_member_name(b, item->id);
        json_builder_add_int_value(b, item->clicks);
    }
    json_builder_end_object(b);
    json_builder_end_object(b);

    JsonGenerator *gen = json_generator_new();
    JsonNode *root = json_builder_get_root(b);
    json_generator_set_root(gen, root);
    char *text = json_generator_to_data(gen, NULL);
    json_node_unref(root);
    g_object_unref(gen);
    g_object_unref(b);
    return text;
}

/* Reports the state after every change; before the window is mapped the
 * changes are only the initial values, which "ready" reports. */
static void report(void) {
    if (!app.ready) return;
    app.seq++;
    char *json = state_json();
    if (app.state_file) {
        GError *error = NULL;
        if (!g_file_set_contents(app.state_file, json, -1, &error)) {
            fprintf(stderr, "tavo-test-emr: cannot write the state file: %s\n", error->message);
            g_error_free(error);
        }
    }
    printf("state %s\n", json);
    fflush(stdout);
    g_free(json);
}

static void on_changed(gpointer unused_object, gpointer unused_data) {
    (void)unused_object;
    (void)unused_data;
    report();
}

/* One line on standard output for each event a test puts in order: "focus ID", "press ID",
 * "click ID", "insert ID CHARS", "recreated ID", "moved PX". */
static void event_line(const char *format, ...) G_GNUC_PRINTF(1, 2);
static void event_line(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}

static gboolean jump_focus(gpointer data) {
    const Item *to = data;
    gtk_widget_grab_focus(to->widget);
    return G_SOURCE_REMOVE;
}

static gboolean on_focus_in(GtkWidget *widget, GdkEvent *event, gpointer id) {
    (void)widget;
    (void)event;
    app.focus = id;
    event_line("focus %s", (const char *)id);
    report();
    const Item *item = item_with_id(id);
    if (item && item->jump_to) g_idle_add(jump_focus, (gpointer)item->jump_to);
    return FALSE;
}

static void on_clicked(GtkButton *button, gpointer data) {
    (void)button;
    Item *item = data;
    item->clicks++;
    event_line("click %s", item->id);
    report();
}

static gboolean move_window(gpointer data) {
    (void)data;
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(app.window), &x, &y);
    gtk_window_move(GTK_WINDOW(app.window), x + app.move_after_paste, y);
    event_line("moved %d", app.move_after_paste);
    return G_SOURCE_REMOVE;
}

/* A paste arrives as one insertion of several characters; a typed key as one. */
static void after_insert(const Item *item, long chars) {
    if (chars <= 0 || !app.ready) return; /* initial values are no events */
    event_line("insert %s %ld", item->id, chars);
    if (app.move_after_paste && !app.moved && chars > 1) {
        app.moved = TRUE;
        g_idle_add(move_window, NULL);
    }
}

static void on_entry_insert(GtkEditable *editable, gchar *text, gint length, gint *position, gpointer data) {
    (void)position;
    const Item *item = data;
    long chars = g_utf8_strlen(text, length);
    if (item->max_chars > 0) {
        long room = item->max_chars - (long)gtk_entry_get_text_length(GTK_ENTRY(editable));
        if (room < chars) chars = room;
    }
    after_insert(item, chars);
}

/* Keeps a multi-line field to its first max_chars characters, the way a field with a length
 * limit drops the rest of a paste. */
static void on_area_insert(GtkTextBuffer *buffer, GtkTextIter *location, gchar *text, gint length, gpointer data) {
    Item *item = data;
    long chars = g_utf8_strlen(text, length);
    if (item->max_chars > 0) {
        long room = item->max_chars - (long)gtk_text_buffer_get_char_count(buffer);
        if (room < chars) {
            g_signal_stop_emission_by_name(buffer, "insert-text");
            if (room > 0) {
                const char *cut = g_utf8_offset_to_pointer(text, room);
                g_signal_handlers_block_by_func(buffer, on_area_insert, item);
                gtk_text_buffer_insert(buffer, location, text, (gint)(cut - text));
                g_signal_handlers_unblock_by_func(buffer, on_area_insert, item);
            }
            chars = room;
        }
    }
    after_insert(item, chars);
}

static void on_toolbar_clicked(GtkButton *button, gpointer counter) {
    (void)button;
    (*(int *)counter)++;
    report();
}

static void on_address_activate(GtkEntry *entry, gpointer data) {
    (void)data;
    g_ptr_array_add(app.navigations, g_strdup(gtk_entry_get_text(entry)));
    report();
}

static gboolean on_map(GtkWidget *widget, GdkEvent *event, gpointer data) {
    (void)widget;
    (void)event;
    (void)data;
    if (app.ready) return FALSE;
    app.ready = TRUE;
    app.seq++;
    char *json = state_json();
    if (app.state_file) g_file_set_contents(app.state_file, json, -1, NULL);
    printf("ready %s\n", json);
    fflush(stdout);
    g_free(json);
    return FALSE;
}

static gboolean on_signal(gpointer data) {
    (void)data;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

static void set_accessible(GtkWidget *widget, const char *id, const char *name) {
    AtkObject *acc = gtk_widget_get_accessible(widget);
    atk_object_set_accessible_id(acc, id);
    if (name) atk_object_set_name(acc, name);
}

static void track_focus(GtkWidget *widget, const char *id) {
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), (gpointer)id);
}

static void make_control(Item *item);

static void set_marker_margins(const Item *item, GtkWidget *child) {
    if (!item->marker) return;
    gtk_widget_set_margin_start(child, MARKER_WIDTH);
    gtk_widget_set_margin_end(child, MARKER_WIDTH);
    gtk_widget_set_margin_top(child, MARKER_WIDTH);
    gtk_widget_set_margin_bottom(child, MARKER_WIDTH);
}

/* Replaces the field's control by a new one in the same place, holding the same text and
 * without the focus: a page that re-renders a field when it is clicked. */
static gboolean recreate_control(gpointer data) {
    Item *item = data;
    if (app.focus && strcmp(app.focus, item->id) == 0) app.focus = NULL;
    gtk_container_remove(GTK_CONTAINER(item->holder), item->widget);
    make_control(item);
    if (item->kind == ITEM_FIELD) {
        set_marker_margins(item, item->widget);
        gtk_box_pack_start(GTK_BOX(item->holder), item->widget, TRUE, TRUE, 0);
    } else {
        gtk_container_add(GTK_CONTAINER(item->holder), item->widget);
    }
    gtk_widget_show(item->widget);
    event_line("recreated %s", item->id);
    report();
    return G_SOURCE_REMOVE;
}

static gboolean on_field_press(GtkWidget *widget, GdkEventButton *event, gpointer data) {
    (void)widget;
    (void)event;
    Item *item = data;
    event_line("press %s", item->id);
    if (item->recreate && !item->recreated) {
        item->recreated = TRUE;
        g_idle_add(recreate_control, item);
    }
    return FALSE;
}

static void on_swallow_paste(GtkEntry *entry, gpointer data) {
    const Item *item = data;
    g_signal_stop_emission_by_name(entry, "paste-clipboard");
    event_line("swallowed %s", item->id);
}

/* Remembers the text before each change; Ctrl+Z puts it back once. */
static void remember_for_undo(GtkEditable *editable, gpointer data) {
    Item *item = data;
    g_free(item->undo_text);
    item->undo_text = g_strdup(gtk_entry_get_text(GTK_ENTRY(editable)));
}
static void on_undo_insert(GtkEditable *editable, gchar *text, gint length, gint *position, gpointer data) {
    (void)text, (void)length, (void)position;
    remember_for_undo(editable, data);
}
static void on_undo_delete(GtkEditable *editable, gint start, gint end, gpointer data) {
    (void)start, (void)end;
    remember_for_undo(editable, data);
}
static gboolean on_undo_key(GtkWidget *widget, GdkEventKey *event, gpointer data) {
    Item *item = data;
    if (!(event->state & GDK_CONTROL_MASK) || (event->keyval != GDK_KEY_z && event->keyval != GDK_KEY_Z)) return FALSE;
    event_line("undo %s", item->id);
    if (!item->undo_text) return TRUE;
    char *text = item->undo_text;
    item->undo_text = NULL;
    g_signal_handlers_block_by_func(widget, on_undo_insert, item);
    g_signal_handlers_block_by_func(widget, on_undo_delete, item);
    gtk_entry_set_text(GTK_ENTRY(widget), text);
    g_signal_handlers_unblock_by_func(widget, on_undo_delete, item);
    g_signal_handlers_unblock_by_func(widget, on_undo_insert, item);
    g_free(text);
    return TRUE;
}

/* The text control of a field or area, new or in place of a removed one (same text). */
static void make_control(Item *item) {
    if (item->kind == ITEM_FIELD) {
        GtkEntryBuffer *buffer = item->widget ? g_object_ref(gtk_entry_get_buffer(GTK_ENTRY(item->widget))) : NULL;
        item->widget = buffer ? gtk_entry_new_with_buffer(buffer) : gtk_entry_new();
        if (buffer) g_object_unref(buffer);
        gtk_widget_set_hexpand(item->widget, TRUE);
        if (item->max_chars > 0) gtk_entry_set_max_length(GTK_ENTRY(item->widget), item->max_chars);
        g_signal_connect(item->widget, "changed", G_CALLBACK(on_changed), NULL);
        g_signal_connect(item->widget, "insert-text", G_CALLBACK(on_entry_insert), item);
        if (item->swallow_paste) g_signal_connect(item->widget, "paste-clipboard", G_CALLBACK(on_swallow_paste), item);
        if (item->undo) {
            g_signal_connect(item->widget, "insert-text", G_CALLBACK(on_undo_insert), item);
            g_signal_connect(item->widget, "delete-text", G_CALLBACK(on_undo_delete), item);
            g_signal_connect(item->widget, "key-press-event", G_CALLBACK(on_undo_key), item);
        }
    } else {
        if (!item->buffer) {
            /* Held for the item's lifetime: a re-created view takes the same buffer. */
            item->buffer = gtk_text_buffer_new(NULL);
            g_signal_connect(item->buffer, "changed", G_CALLBACK(on_changed), NULL);
            g_signal_connect(item->buffer, "insert-text", G_CALLBACK(on_area_insert), item);
        }
        item->widget = gtk_text_view_new_with_buffer(item->buffer);
        gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(item->widget), GTK_WRAP_WORD_CHAR);
    }
    if (item->label_widget) gtk_label_set_mnemonic_widget(GTK_LABEL(item->label_widget), item->widget);
    set_accessible(item->widget, item->id, item->label);
    track_focus(item->widget, item->id);
    g_signal_connect(item->widget, "button-press-event", G_CALLBACK(on_field_press), item);
}

/* Paints the frame's whole area in the marker colour before its child draws over the middle,
 * leaving a border of MARKER_WIDTH pixels in that colour around the child. */
static gboolean on_marker_draw(GtkWidget *frame, cairo_t *cr, gpointer data) {
    const Marker *marker = data;
    cairo_set_source_rgb(cr, marker->r, marker->g, marker->b);
    cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(frame), gtk_widget_get_allocated_height(frame));
    cairo_fill(cr);
    return FALSE;
}

/* The control itself, or a box framing it in the item's marker colour (or holding a one-line
 * field that is re-created in place). */
static GtkWidget *framed(Item *item, GtkWidget *child) {
    if (!item->marker && !(item->recreate && item->kind == ITEM_FIELD)) return child;
    GtkWidget *frame = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    if (item->kind == ITEM_FIELD) item->holder = frame;
    set_marker_margins(item, child);
    if (item->marker) g_signal_connect(frame, "draw", G_CALLBACK(on_marker_draw), (gpointer)item->marker);
    gtk_box_pack_start(GTK_BOX(frame), child, TRUE, TRUE, 0);
    gtk_widget_set_hexpand(frame, gtk_widget_get_hexpand(child));
    gtk_widget_set_vexpand(frame, gtk_widget_get_vexpand(child));
    return frame;
}

static GtkWidget *build_toolbar(void) {
    GtkWidget *bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    GtkWidget *back = gtk_button_new_with_label("Back");
    GtkWidget *reload = gtk_button_new_with_label("Reload");
    app.address = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(app.address), app.url);
    set_accessible(back, "back", "Back");
    set_accessible(reload, "reload", "Reload");
    set_accessible(app.address, "address-bar", "Address and search bar");
    g_signal_connect(back, "clicked", G_CALLBACK(on_toolbar_clicked), &app.back_clicks);
    g_signal_connect(reload, "clicked", G_CALLBACK(on_toolbar_clicked), &app.reload_clicks);
    g_signal_connect(app.address, "changed", G_CALLBACK(on_changed), NULL);
    g_signal_connect(app.address, "activate", G_CALLBACK(on_address_activate), NULL);
    track_focus(app.address, "address-bar");
    gtk_box_pack_start(GTK_BOX(bar), back, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), reload, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(bar), app.address, TRUE, TRUE, 0);
    return bar;
}

static GtkWidget *build_form(void) {
    GtkWidget *grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    GtkWidget *buttons = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    int row = 0;
    for (guint i = 0; i < app.items->len; i++) {
        Item *item = g_ptr_array_index(app.items, i);
        const char *initial = item->id ? g_hash_table_lookup(app.values, item->id) : NULL;
        switch (item->kind) {
        case ITEM_TEXT: {
            GtkWidget *text = gtk_label_new(item->label);
            gtk_label_set_xalign(GTK_LABEL(text), 0);
            gtk_grid_attach(GTK_GRID(grid), text, 0, row++, 2, 1);
            break;
        }
        case ITEM_FIELD: {
            GtkWidget *label = gtk_label_new(item->label);
            gtk_label_set_xalign(GTK_LABEL(label), 1);
            item->label_widget = label;
            make_control(item);
            if (initial) gtk_entry_set_text(GTK_ENTRY(item->widget), initial);
            gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
            gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
            gtk_grid_attach(GTK_GRID(grid), framed(item, item->widget), 1, row++, 1, 1);
            break;
        }
        case ITEM_AREA: {
            GtkWidget *label = gtk_label_new(item->label);
            gtk_label_set_xalign(GTK_LABEL(label), 1);
            gtk_label_set_yalign(GTK_LABEL(label), 0);
            item->label_widget = label;
            make_control(item);
            if (initial) gtk_text_buffer_set_text(item->buffer, initial, -1);
            GtkWidget *scroll = gtk_scrolled_window_new(NULL, NULL);
            gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroll), 80);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
            /* A framed field's text view meets its marker: no shadow line between them. */
            gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), item->marker ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
            gtk_widget_set_hexpand(scroll, TRUE);
            gtk_widget_set_vexpand(scroll, TRUE);
            gtk_container_add(GTK_CONTAINER(scroll), item->widget);
            item->holder = scroll;
            gtk_grid_attach(GTK_GRID(grid), label, 0, row, 1, 1);
            gtk_grid_attach(GTK_GRID(grid), framed(item, scroll), 1, row++, 1, 1);
            break;
        }
        case ITEM_BUTTON:
            item->widget = gtk_button_new_with_label(item->label);
            set_accessible(item->widget, item->id, item->label);
            g_signal_connect(item->widget, "clicked", G_CALLBACK(on_clicked), item);
            gtk_box_pack_start(GTK_BOX(buttons), framed(item, item->widget), FALSE, FALSE, 0);
            break;
        }
    }
    gtk_grid_attach(GTK_GRID(grid), buttons, 1, row, 1, 1);
    return grid;
}

int main(int argc, char **argv) {
    gtk_init(&argc, &argv);
    parse_args(argc, argv);

    app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(app.window), app.title);
    gtk_window_set_default_size(GTK_WINDOW(app.window), app.width, app.height);
    if (app.positioned) gtk_window_move(GTK_WINDOW(app.window), app.x, app.y);
    set_accessible(app.window, "test-emr-window", NULL);

    GtkWidget *outer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    if (app.browser) {
        GtkWidget *bar = build_toolbar();
        gtk_container_set_border_width(GTK_CONTAINER(bar), 6);
        gtk_box_pack_start(GTK_BOX(outer), bar, FALSE, FALSE, 0);
    }
    gtk_box_pack_start(GTK_BOX(outer), build_form(), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(app.window), outer);

    g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(app.window, "map-event", G_CALLBACK(on_map), NULL);
    g_unix_signal_add(SIGTERM, on_signal, NULL);
    g_unix_signal_add(SIGINT, on_signal, NULL);

    gtk_widget_show_all(app.window);
    gtk_main();
    return 0;
}
