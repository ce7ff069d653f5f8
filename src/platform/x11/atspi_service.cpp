#include "platform/x11/atspi_service.h"

#include <atspi/atspi-gmain.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/threads.h"

namespace platform::x11 {
namespace {

// The service's context, and whether this thread is the service's.
std::atomic<GMainContext*> service_context{nullptr};
thread_local bool on_service_thread = false;

// Each call to another application gives up after this long, so one hung application holds
// the service only briefly; applications that just started get longer.
constexpr int method_timeout_ms = 1500;
constexpr int startup_timeout_ms = 5000;

// Shared between the waiter and the queued work; outlives whichever ends first.
struct Rendezvous {
    std::mutex mutex;
    std::condition_variable done_cv;
    bool started = false;
    bool abandoned = false;
    bool done = false;
};

struct Queued {
    std::function<void()> work;
};

gboolean run_queued(gpointer data) {
    static_cast<Queued*>(data)->work();
    return G_SOURCE_REMOVE;
}

void free_queued(gpointer data) { delete static_cast<Queued*>(data); }

// Before every poll of the service's context, application connections that libatspi has
// opened on the default context come over. Programs that export the hand-over at the end of
// this file never have any there; for others this is the fallback, racing the main thread.
struct PinSource {
    GSource source;
    AtspiService* service;
};

gboolean pin_prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    reinterpret_cast<PinSource*>(source)->service->pin_known_applications();
    return FALSE;
}
gboolean pin_check(GSource*) { return FALSE; }
gboolean pin_dispatch(GSource*, GSourceFunc, gpointer) { return G_SOURCE_CONTINUE; }
GSourceFuncs pin_funcs = {pin_prepare, pin_check, pin_dispatch, nullptr, nullptr, nullptr};

}  // namespace

AtspiService& AtspiService::instance() {
    // Never destroyed: the thread and the elements that other threads hold outlive any exit path.
    static AtspiService* service = new AtspiService();
    return *service;
}

AtspiService::AtspiService() : context_(g_main_context_new()), own_pid_(static_cast<std::uint32_t>(::getpid())) {
    // Work queued before the thread runs waits on the context until it does; without the
    // thread every request gives up at its deadline.
    (void)spawn_thread("atspi-service", [this] { thread_main(); });
}

void AtspiService::thread_main() {
    on_service_thread = true;
    service_context.store(context_);
    g_main_context_push_thread_default(context_);
    const int init = atspi_init();
    ready_ = init == 0 || init == 1;
    if (ready_) {
        // atspi_init attaches the accessibility bus to the default context; move it here.
        atspi_set_main_context(context_);
        atspi_set_timeout(method_timeout_ms, startup_timeout_ms);
        GSource* pin = g_source_new(&pin_funcs, sizeof(PinSource));
        reinterpret_cast<PinSource*>(pin)->service = this;
        g_source_attach(pin, context_);
        g_source_unref(pin);
        AtspiEventListener* listener = atspi_event_listener_new(on_focus_event, this, nullptr);
        GError* error = nullptr;
        atspi_event_listener_register(listener, "object:state-changed:focused", &error);
        g_clear_error(&error);
    }
    GMainLoop* loop = g_main_loop_new(context_, FALSE);
    g_main_loop_run(loop);
}

bool AtspiService::run(std::chrono::milliseconds deadline, std::function<void()> work) {
    if (g_main_context_is_owner(context_)) {
        work();
        return true;
    }
    auto meet = std::make_shared<Rendezvous>();
    // libatspi's timeout is process-wide and every call runs on this thread: set it per request
    // so that one unanswered call cannot outlast a short poll's deadline.
    const int call_timeout_ms =
        static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(deadline.count(), 1, method_timeout_ms));
    post([meet, call_timeout_ms, work = std::move(work)] {
        {
            std::lock_guard lock(meet->mutex);
            if (meet->abandoned) return;
            meet->started = true;
        }
        atspi_set_timeout(call_timeout_ms, startup_timeout_ms);
        work();
        atspi_set_timeout(method_timeout_ms, startup_timeout_ms);
        std::lock_guard lock(meet->mutex);
        meet->done = true;
        meet->done_cv.notify_all();
    });
    std::unique_lock lock(meet->mutex);
    if (meet->done_cv.wait_for(lock, deadline, [&] { return meet->done; })) return true;
    if (!meet->started) {
        meet->abandoned = true;
        return false;
    }
    // Already running: libatspi's own call timeouts bound it, so see it through.
    meet->done_cv.wait(lock, [&] { return meet->done; });
    return true;
}

void AtspiService::post(std::function<void()> work) {
    g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, run_queued, new Queued{std::move(work)}, free_queued);
}

void AtspiService::pin(AtspiAccessible* accessible) {
    if (accessible) pin_application(ATSPI_OBJECT(accessible)->app);
}

void AtspiService::pin_application(AtspiApplication* application) {
    if (!application || !application->bus) return;
    auto [at, added] = pinned_.try_emplace(application, nullptr);
    if (at->second == application->bus) return;
    if (added) g_object_weak_ref(G_OBJECT(application), on_application_gone, this);
    at->second = application->bus;
    atspi_dbus_connection_setup_with_g_main(application->bus, context_);
}

void AtspiService::on_application_gone(void* self, GObject* application) {
    static_cast<AtspiService*>(self)->pinned_.erase(reinterpret_cast<AtspiApplication*>(application));
}

void AtspiService::pin_known_applications() {
    if (!ready_) return;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return;
    pin(desktop);
    if (desktop->children) {
        for (guint i = 0; i < desktop->children->len; ++i)
            pin(static_cast<AtspiAccessible*>(g_ptr_array_index(desktop->children, i)));
    }
    g_object_unref(desktop);
}

void AtspiService::on_focus_event(AtspiEvent* event, void* data) {
    auto* self = static_cast<AtspiService*>(data);
    if (event->source && event->detail1 == 1) {
        self->pin(event->source);
        GError* error = nullptr;
        const guint pid = atspi_accessible_get_process_id(event->source, &error);
        g_clear_error(&error);
        // Our own windows' focus is never a target, and asking after it could only wait on us.
        if (pid != 0 && pid != self->own_pid_) {
            if (self->last_focused_) g_object_unref(self->last_focused_);
            self->last_focused_ = static_cast<AtspiAccessible*>(g_object_ref(event->source));
            self->last_focused_pid_ = pid;
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

}  // namespace platform::x11

// libatspi opens a connection of its own to each application that offers one and hands it to
// the default context, which Qt's main thread serves; the service would then have to move it
// while the main thread may be handling one of its watches, and libdbus aborts when a watch
// goes away under it. libatspi reaches this function through its own exported symbol, so the
// program's definition (exported from the executable) is the one it calls: on the service
// thread a connection for the default context goes to the service's context from the start.
// Elsewhere, and in programs that do not export it, libatspi's own runs unchanged.
extern "C" void atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context) {
    using Setup = void (*)(DBusConnection*, GMainContext*);
    static const Setup library = reinterpret_cast<Setup>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    if (!library) return;
    GMainContext* own = platform::x11::service_context.load();
    if (own && platform::x11::on_service_thread && (!context || context == g_main_context_default())) context = own;
    library(connection, context);
}
