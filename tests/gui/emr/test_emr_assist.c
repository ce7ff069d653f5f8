/* The test EMR's chart for EMR Assist: a window titled "Chart: {patient}" with two named
 * frames of controls, every control named through ATK (a GTK entry beside a label has no name
 * of its own), and a journal of what the user changed and pressed.
 *
 *   frame "Visit":  entries "Concern", "Plan", read-only "Allergies", drop-down "Province",
 *                   buttons "Add" (three), "Save draft", "Sign", "Send", "Print preview",
 *                   "Signature"
 *   frame "Orders": entry "Concern"
 *
 * Options:
 *   --patient NAME       the title's patient (default "Ada Lovelace")
 *   --next-patient NAME  the patient SIGUSR1 switches the title to (default "Grace Hopper")
 *   --geometry WxH[+X+Y] window size and position
 *   --steal-focus        the chart does not take the focus and a second window keeps it,
 *                        taking it back whenever the chart gets it anyway
 *   --journal PATH       also append the journal lines to this file
 *   --rows N             a frame "Rows" below with N more buttons, all named "Row" (for timing
 *                        searches through a large window)
 * Standard output: "ready {json}" once the window is mapped, then one JSON line per event:
 *   {"event":"changed","control":"visit-plan","text":"…"}
 *   {"event":"activated","control":"sign"}        (a button)
 *   {"event":"chosen","control":"province","text":"Ontario"}
 *   {"event":"title","text":"Chart: Grace Hopper"}
 * GTK's combo has no type-ahead: letters typed on the focused drop-down within a second of each
 * other choose the first item that begins with them, as browser drop-downs do. */
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <json-glib/json-glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The array order is also the row order of the drop-down: main appends the items in this order,
   and on_combo_key passes an index into this array straight to the combo. The closing NULL ends
   both loops. */
static const char *provinces[] = {"Alberta", "British Columbia", "Manitoba", "New Brunswick",
                                  "Newfoundland and Labrador", "Nova Scotia", "Nunavut", "Ontario",
                                  "Prince Edward Island", "Quebec", "Saskatchewan", "Yukon", NULL};

static const char *patient = "Ada Lovelace";
static const char *next_patient = "Grace Hopper";
/* A negative pos_x means no position was asked for, and main then leaves the placement to the
   window manager. */
static int width = 900, height = 700, pos_x = -1, pos_y = -1;
static gboolean steal_focus = FALSE;
static int rows = 0;
static FILE *journal = NULL;
static GtkWidget *window, *thief;

/* Type-ahead state of the drop-down. */
static GString *typed;
/* Monotonic time in microseconds of the last printable key. The initial 0 does no harm, since
   typed is empty then anyway. */
static gint64 typed_at;

/* Prints one event and takes over the caller's reference to the builder, which must not be used
   afterwards. The generator's default compact output escapes line breaks inside strings, so an
   event stays on one line. */
static void line(JsonBuilder *builder) {
    JsonGenerator *generator = json_generator_new();
    JsonNode *root = json_builder_get_root(builder);
    json_generator_set_root(generator, root);
    gchar *text = json_generator_to_data(generator, NULL);
    printf("%s\n", text);
    /* Standard output to a pipe is block buffered; without the flush a reader waiting for an event
       would not see it in time. */
    fflush(stdout);
    if (journal) {
        fprintf(journal, "%s\n", text);
        fflush(journal);
    }
    g_free(text);
    json_node_unref(root);
    g_object_unref(generator);
    g_object_unref(builder);
}

/* A NULL control or text leaves that member out, while an empty string is kept: clearing the Plan
   entry still reports "text":"". */
static void event(const char *kind, const char *control, const char *text) {
    JsonBuilder *b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "event");
    json_builder_add_string_value(b, kind);
    if (control) {
        json_builder_set_member_name(b, "control");
        json_builder_add_string_value(b, control);
    }
    if (text) {
        json_builder_set_member_name(b, "text");
        json_builder_add_string_value(b, text);
    }
    json_builder_end_object(b);
    line(b);
}

/* Accessible names may repeat, as "Add" and "Concern" do. The journal therefore uses the separate
   id given to each signal handler. */
static void name(GtkWidget *widget, const char *text) {
    atk_object_set_name(gtk_widget_get_accessible(widget), text);
}

/* Reports the whole text after the change, not the part that was inserted or deleted. */
static void on_changed(GtkEditable *editable, gpointer id) {
    gchar *text = gtk_editable_get_chars(editable, 0, -1);
    event("changed", id, text);
    g_free(text);
}

static void on_clicked(GtkButton *button, gpointer id) {
    (void)button;
    event("activated", id, NULL);
}

/* Runs for a choice from the list and also when on_combo_key sets the active row, so type-ahead
   needs no event of its own. Typing "o" and then "n" keeps Ontario active, and the second letter
   changes nothing to report. */
static void on_chosen(GtkComboBox *combo, gpointer id) {
    gchar *text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
    event("chosen", id, text);
    g_free(text);
}

static gboolean on_combo_key(GtkWidget *combo, GdkEventKey *key, gpointer unused) {
    (void)unused;
    const gunichar c = gdk_keyval_to_unicode(key->keyval);
    /* Keys without a printable character, such as Tab and the arrows, go on to GTK's own handling
       and leave the typed prefix as it was. */
    if (!c || !g_unichar_isprint(c)) return FALSE;
    const gint64 now = g_get_monotonic_time();
    /* The pause is measured from the previous printable key, not from the first. "n" and then "o"
       after 0.4 s gives "no" and picks Nova Scotia; after 1.5 s the prefix restarts as "o" and
       picks Ontario. */
    if (now - typed_at > G_USEC_PER_SEC) g_string_truncate(typed, 0);
    typed_at = now;
    g_string_append_unichar(typed, c);
    /* Both sides are case-folded, so "ON" and "on" find the same item. */
    gchar *prefix = g_utf8_casefold(typed->str, -1);
    for (int i = 0; provinces[i]; ++i) {
        gchar *item = g_utf8_casefold(provinces[i], -1);
        const gboolean match = g_str_has_prefix(item, prefix);
        g_free(item);
        /* The first match in array order wins: "n" and "new" both pick index 3, New Brunswick, and
           only "newf" reaches index 4. With no match the selection stays, but the letter remains
           in the prefix until a pause clears it. */
        if (match) {
            gtk_combo_box_set_active(GTK_COMBO_BOX(combo), i);
            break;
        }
    }
    g_free(prefix);
    return TRUE;
}

/* The label serves as both the visible caption and the accessible name. The id is kept as a bare
   pointer in the signal connection, so it must outlive the widget; the callers pass string
   literals. */
static GtkWidget *entry(GtkWidget *grid, int row, const char *label, const char *id, gboolean editable) {
    GtkWidget *caption = gtk_label_new(label);
    gtk_widget_set_halign(caption, GTK_ALIGN_START);
    GtkWidget *box = gtk_entry_new();
    gtk_editable_set_editable(GTK_EDITABLE(box), editable);
    gtk_widget_set_hexpand(box, TRUE);
    name(box, label);
    /* Filled before the handler is connected, so this preset text is not journalled as a change. */
    if (!editable) gtk_entry_set_text(GTK_ENTRY(box), "Penicillin");
    g_signal_connect(box, "changed", G_CALLBACK(on_changed), (gpointer)id);
    gtk_grid_attach(GTK_GRID(grid), caption, 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), box, 1, row, 3, 1);
    return box;
}

static GtkWidget *button(const char *label, const char *id) {
    GtkWidget *b = gtk_button_new_with_label(label);
    name(b, label);
    g_signal_connect(b, "clicked", G_CALLBACK(on_clicked), (gpointer)id);
    return b;
}

/* Returns the frame for packing and hands back its inner grid through grid_out for the caller to
   fill. The frame owns the grid, so the caller does not free it. */
static GtkWidget *frame(const char *label, GtkWidget **grid_out) {
    GtkWidget *f = gtk_frame_new(label);
    name(f, label);
    GtkWidget *grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 8);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 8);
    gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
    gtk_container_add(GTK_CONTAINER(f), grid);
    *grid_out = grid;
    return f;
}

/* Needs window to exist already. It reports the title on every call, so the first title line is
   printed during start-up, before the "ready" line. */
static void set_title(const char *who) {
    gchar *title = g_strdup_printf("Chart: %s", who);
    gtk_window_set_title(GTK_WINDOW(window), title);
    event("title", NULL, title);
    g_free(title);
}

/* GLib runs this from the main loop rather than inside the signal handler, which is why it may
   call GTK and allocate memory. The source stays installed, so a repeated signal sets and reports
   the same title again. */
static gboolean on_usr1(gpointer unused) {
    (void)unused;
    set_title(next_patient);
    return G_SOURCE_CONTINUE;
}

/* Ends gtk_main, so main returns and the process exits with status 0. */
static gboolean on_term(gpointer unused) {
    (void)unused;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

/* The other window comes back in front whenever the chart is active. */
static gboolean steal(gpointer unused) {
    (void)unused;
    /* The thief has no GDK window until it is realized, and the calls below need one. */
    if (gtk_window_is_active(GTK_WINDOW(window)) && gtk_widget_get_realized(thief)) {
        GdkWindow *gdk = gtk_widget_get_window(thief);
        /* A fresh X server time is used because window managers may ignore focus requests that
           carry an old timestamp. */
        gtk_window_present_with_time(GTK_WINDOW(thief), gdk_x11_get_server_time(gdk));
        gdk_window_focus(gdk, gdk_x11_get_server_time(gdk));
    }
    return G_SOURCE_CONTINUE;
}

static gboolean on_focus_in(GtkWidget *widget, GdkEvent *unused, gpointer data) {
    (void)widget;
    (void)unused;
    (void)data;
    steal(NULL);
    /* FALSE lets GTK's own focus handling run, which updates the active state that steal tests. */
    return FALSE;
}

/* Waits for the map event because the X window id is read here. The line has the form
   {"event":"ready","pid":…,"xid":…}, and mapping the window again after an unmap prints another. */
static gboolean on_map(GtkWidget *widget, GdkEvent *unused, gpointer data) {
    (void)unused;
    (void)data;
    JsonBuilder *b = json_builder_new();
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "event");
    json_builder_add_string_value(b, "ready");
    json_builder_set_member_name(b, "pid");
    json_builder_add_int_value(b, getpid());
    json_builder_set_member_name(b, "xid");
    json_builder_add_int_value(b, (gint64)GDK_WINDOW_XID(gtk_widget_get_window(widget)));
    json_builder_end_object(b);
    line(b);
    return FALSE;
}

static void parse(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        const char *opt = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : NULL;
        /* Tested before the check for a value because it is the one option that takes none, so it
           may stand last on the command line. */
        if (!strcmp(opt, "--steal-focus")) {
            steal_focus = TRUE;
            continue;
        }
        if (!value) {
            fprintf(stderr, "test-emr-assist: %s needs a value\n", opt);
            exit(2);
        }
        ++i;
        if (!strcmp(opt, "--patient")) {
            patient = value;
        } else if (!strcmp(opt, "--next-patient")) {
            next_patient = value;
        } else if (!strcmp(opt, "--geometry")) {
            /* "1000x800" fills two fields and leaves the position at -1; "1000x800+50+20" fills
               all four. Fewer than two means the size itself could not be read. */
            if (sscanf(value, "%dx%d+%d+%d", &width, &height, &pos_x, &pos_y) < 2) {
                fprintf(stderr, "test-emr-assist: bad geometry %s\n", value);
                exit(2);
            }
        } else if (!strcmp(opt, "--rows")) {
            /* Text that is not a number gives 0, which leaves out the "Rows" frame. */
            rows = atoi(value);
        } else if (!strcmp(opt, "--journal")) {
            journal = fopen(value, "a");
            if (!journal) {
                perror(value);
                exit(2);
            }
        } else {
            fprintf(stderr, "test-emr-assist: unknown option %s\n", opt);
            exit(2);
        }
    }
}

int main(int argc, char **argv) {
    /* Runs before parse so that GTK can take its own options out of argv; parse would exit on them
       as unknown. */
    gtk_init(&argc, &argv);
    parse(argc, argv);
    typed = g_string_new(NULL);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    if (pos_x >= 0) gtk_window_move(GTK_WINDOW(window), pos_x, pos_y);
    set_title(patient);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), NULL);

    GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 12);
    gtk_container_set_border_width(GTK_CONTAINER(column), 12);
    gtk_container_add(GTK_CONTAINER(window), column);

    GtkWidget *visit_grid;
    gtk_box_pack_start(GTK_BOX(column), frame("Visit", &visit_grid), FALSE, FALSE, 0);
    entry(visit_grid, 0, "Concern", "visit-concern", TRUE);
    entry(visit_grid, 1, "Plan", "visit-plan", TRUE);
    entry(visit_grid, 2, "Allergies", "visit-allergies", FALSE);
    GtkWidget *province = gtk_combo_box_text_new();
    for (int i = 0; provinces[i]; ++i) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(province), provinces[i]);
    name(province, "Province");
    g_signal_connect(province, "changed", G_CALLBACK(on_chosen), "province");
    g_signal_connect(province, "key-press-event", G_CALLBACK(on_combo_key), NULL);
    GtkWidget *province_caption = gtk_label_new("Province");
    gtk_widget_set_halign(province_caption, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(visit_grid), province_caption, 0, 3, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), province, 1, 3, 1, 1);
    /* These three share the name "Add" and differ only in position and journal id. */
    gtk_grid_attach(GTK_GRID(visit_grid), button("Add", "add-1"), 1, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Add", "add-2"), 2, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Add", "add-3"), 3, 4, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Save draft", "save-draft"), 0, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Sign", "sign"), 1, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Send", "send"), 2, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Print preview", "print-preview"), 3, 5, 1, 1);
    gtk_grid_attach(GTK_GRID(visit_grid), button("Signature", "signature"), 0, 6, 1, 1);

    GtkWidget *orders_grid;
    gtk_box_pack_start(GTK_BOX(column), frame("Orders", &orders_grid), FALSE, FALSE, 0);
    entry(orders_grid, 0, "Concern", "orders-concern", TRUE);

    if (rows > 0) {
        GtkWidget *rows_grid;
        GtkWidget *scrolled = gtk_scrolled_window_new(NULL, NULL);
        gtk_widget_set_vexpand(scrolled, TRUE);
        GtkWidget *rows_frame = frame("Rows", &rows_grid);
        gtk_container_add(GTK_CONTAINER(scrolled), rows_frame);
        /* Only this area expands, so it takes the height left over and scrolls; many rows do not
           stretch the window. */
        gtk_box_pack_start(GTK_BOX(column), scrolled, TRUE, TRUE, 0);
        /* Ten buttons to a line: i = 23 lands in column 3, row 2. They share the id "row", so the
           journal does not tell which one was pressed. */
        for (int i = 0; i < rows; ++i) gtk_grid_attach(GTK_GRID(rows_grid), button("Row", "row"), i % 10, i / 10, 1, 1);
    }

    if (steal_focus) {
        thief = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(thief), "Reminder");
        gtk_window_set_default_size(GTK_WINDOW(thief), 300, 120);
        gtk_container_add(GTK_CONTAINER(thief), gtk_label_new("Reminder"));
        gtk_widget_show_all(thief);
        /* This is only a hint to the window manager, so the timer below checks every 100 ms
           whether the chart became active after all. */
        gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
        g_timeout_add(100, steal, NULL);
        g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), NULL);
    }

    g_unix_signal_add(SIGUSR1, on_usr1, NULL);
    g_unix_signal_add(SIGTERM, on_term, NULL);
    g_unix_signal_add(SIGINT, on_term, NULL);
    /* Shown last, when the handlers are connected and the signal sources installed, so a driver
       that has read "ready" can send signals at once. */
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
