/* Prints the accessibility tree of one process as seen through AT-SPI, so GUI
 * tests can check what another program (or the program under test) exposes:
 *
 *   tavo-atspi-dump --pid PID [--max-depth N]
 *
 * Output: one JSON array of nodes in document order, each
 *   {"depth", "role", "name", "id", "states": [...], "text"?, "extents"?}
 * where "id" is the accessible id, "text" the contents of a node with the
 * Text interface and "extents" [x, y, width, height] on the screen. Exit status 1 with a message when no application of that
 * process is on the accessibility bus (yet). */
#include <atspi/atspi.h>
#include <json-glib/json-glib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int max_depth = 40;

static void add_states(JsonBuilder *b, AtspiAccessible *acc) {
    json_builder_set_member_name(b, "states");
    json_builder_begin_array(b);
    AtspiStateSet *set = atspi_accessible_get_state_set(acc);
    if (set) {
        GArray *states = atspi_state_set_get_states(set);
        GEnumClass *klass = g_type_class_ref(ATSPI_TYPE_STATE_TYPE);
        for (guint i = 0; states && i < states->len; i++) {
            GEnumValue *value = g_enum_get_value(klass, g_array_index(states, AtspiStateType, i));
            if (value) json_builder_add_string_value(b, value->value_nick);
        }
        g_type_class_unref(klass);
        if (states) g_array_free(states, TRUE);
        g_object_unref(set);
    }
    json_builder_end_array(b);
}

static void add_string(JsonBuilder *b, const char *member, char *value) {
    json_builder_set_member_name(b, member);
    if (value) json_builder_add_string_value(b, value);
    else json_builder_add_null_value(b);
    g_free(value);
}

static void dump(JsonBuilder *b, AtspiAccessible *acc, int depth) {
    GError *error = NULL;
    json_builder_begin_object(b);
    json_builder_set_member_name(b, "depth");
    json_builder_add_int_value(b, depth);
    add_string(b, "role", atspi_accessible_get_role_name(acc, NULL));
    add_string(b, "name", atspi_accessible_get_name(acc, NULL));
    add_string(b, "id", atspi_accessible_get_accessible_id(acc, NULL));
    add_states(b, acc);
    AtspiText *text = atspi_accessible_get_text_iface(acc);
    if (text) {
        gint count = atspi_text_get_character_count(text, &error);
        g_clear_error(&error);
        add_string(b, "text", count >= 0 ? atspi_text_get_text(text, 0, count, &error) : NULL);
        g_clear_error(&error);
        g_object_unref(text);
    }
    AtspiComponent *component = atspi_accessible_get_component_iface(acc);
    if (component) {
        AtspiRect *rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
        g_clear_error(&error);
        if (rect) {
            json_builder_set_member_name(b, "extents");
            json_builder_begin_array(b);
            json_builder_add_int_value(b, rect->x);
            json_builder_add_int_value(b, rect->y);
            json_builder_add_int_value(b, rect->width);
            json_builder_add_int_value(b, rect->height);
            json_builder_end_array(b);
            g_free(rect);
        }
        g_object_unref(component);
    }
    json_builder_end_object(b);
    if (depth >= max_depth) return;
    gint children = atspi_accessible_get_child_count(acc, &error);
    g_clear_error(&error);
    for (gint i = 0; i < children; i++) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(acc, i, &error);
        g_clear_error(&error);
        if (!child) continue;
        dump(b, child, depth + 1);
        g_object_unref(child);
    }
}

int main(int argc, char **argv) {
    long pid = -1;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--pid") == 0 && i + 1 < argc) {
            pid = strtol(argv[++i], NULL, 10);
        } else if (strcmp(argv[i], "--max-depth") == 0 && i + 1 < argc) {
            max_depth = atoi(argv[++i]);
        } else {
            fprintf(stderr, "usage: tavo-atspi-dump --pid PID [--max-depth N]\n");
            return 2;
        }
    }
    if (pid <= 0) {
        fprintf(stderr, "usage: tavo-atspi-dump --pid PID [--max-depth N]\n");
        return 2;
    }
    if (atspi_init() < 0) {
        fprintf(stderr, "tavo-atspi-dump: cannot reach the accessibility bus\n");
        return 1;
    }
    /* A hung application must not hang the test: every call gets a deadline. */
    atspi_set_timeout(3000, 10000);

    AtspiAccessible *desktop = atspi_get_desktop(0);
    GError *error = NULL;
    gint apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    JsonBuilder *b = json_builder_new();
    json_builder_begin_array(b);
    gboolean found = FALSE;
    for (gint i = 0; i < apps; i++) {
        AtspiAccessible *application = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!application) continue;
        guint app_pid = atspi_accessible_get_process_id(application, &error);
        g_clear_error(&error);
        if ((long)app_pid == pid) {
            dump(b, application, 0);
            found = TRUE;
        }
        g_object_unref(application);
    }
    json_builder_end_array(b);
    g_object_unref(desktop);
    if (!found) {
        fprintf(stderr, "tavo-atspi-dump: no accessible application with pid %ld\n", pid);
        g_object_unref(b);
        return 1;
    }
    JsonGenerator *gen = json_generator_new();
    JsonNode *root = json_builder_get_root(b);
    json_generator_set_root(gen, root);
    char *out = json_generator_to_data(gen, NULL);
    puts(out);
    g_free(out);
    json_node_unref(root);
    g_object_unref(gen);
    g_object_unref(b);
    return 0;
}
