/* The bare libatspi walk a name search is timed against: depth first in child order below the
 * first application of process PID, reading every node's name and counting those equal to
 * NAME. Prints {"ms": walk time, "count": matches, "nodes": visited}.
 * Usage: tavo-atspi-walk PID NAME */
#include <atspi/atspi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static long visited = 0;
static long matches = 0;

static void walk(AtspiAccessible *node, const char *name) {
    GError *error = NULL;
    gint count = atspi_accessible_get_child_count(node, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count && visited < 5000; ++i) {
        AtspiAccessible *child = atspi_accessible_get_child_at_index(node, i, &error);
        g_clear_error(&error);
        if (!child) continue;
        ++visited;
        gchar *text = atspi_accessible_get_name(child, &error);
        g_clear_error(&error);
        if (text && !strcmp(text, name)) ++matches;
        g_free(text);
        walk(child, name);
        g_object_unref(child);
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tavo-atspi-walk PID NAME\n");
        return 2;
    }
    const guint pid = (guint)atoi(argv[1]);
    if (atspi_init() > 1) return 1;
    AtspiAccessible *desktop = atspi_get_desktop(0);
    GError *error = NULL;
    const gint apps = atspi_accessible_get_child_count(desktop, &error);
    g_clear_error(&error);
    for (gint i = 0; i < apps; ++i) {
        AtspiAccessible *app = atspi_accessible_get_child_at_index(desktop, i, &error);
        g_clear_error(&error);
        if (!app) continue;
        if (atspi_accessible_get_process_id(app, &error) == pid) {
            const gint64 start = g_get_monotonic_time();
            walk(app, argv[2]);
            const gint64 end = g_get_monotonic_time();
            printf("{\"ms\": %.3f, \"count\": %ld, \"nodes\": %ld}\n", (end - start) / 1000.0, matches, visited);
            return 0;
        }
        g_clear_error(&error);
        g_object_unref(app);
    }
    fprintf(stderr, "tavo-atspi-walk: no application of process %u\n", pid);
    return 1;
}
