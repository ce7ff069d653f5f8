// The accessibility service keeps the connections libatspi opens to applications on its own
// context: one handed to the default context from the service thread is served by the service
// thread, never by the thread that iterates the default context (Qt's main thread in the
// program, this test's thread here). A peer-to-peer server in this process stands in for an
// application.
#include <atspi/atspi.h>
#include <atspi/atspi-gmain.h>
#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/x11/atspi_service.h"

namespace {

using namespace std::chrono_literals;
using platform::x11::AtspiService;

struct Seen {
    std::mutex mutex;
    std::optional<std::thread::id> thread;
};

DBusHandlerResult on_message(DBusConnection*, DBusMessage* message, void* data) {
    if (!dbus_message_is_signal(message, "test.tavo.Probe", "Ping")) return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    auto* seen = static_cast<Seen*>(data);
    std::lock_guard lock(seen->mutex);
    seen->thread = std::this_thread::get_id();
    return DBUS_HANDLER_RESULT_HANDLED;
}

struct Accepted {
    GMainContext* context = nullptr;
    std::atomic<DBusConnection*> connection{nullptr};
};

void on_new_connection(DBusServer*, DBusConnection* connection, void* data) {
    auto* accepted = static_cast<Accepted*>(data);
    dbus_connection_ref(connection);
    atspi_dbus_connection_setup_with_g_main(connection, accepted->context);
    accepted->connection.store(connection);
}

// Iterates both contexts without blocking until `done` holds or five seconds pass.
template <class Done>
bool spin(GMainContext* server_context, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        g_main_context_iteration(server_context, FALSE);
        g_main_context_iteration(g_main_context_default(), FALSE);
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

TEST(AtspiService, AnApplicationConnectionHandedToTheDefaultContextIsServedByTheServiceThread) {
    GMainContext* server_context = g_main_context_new();
    DBusError error;
    dbus_error_init(&error);
    DBusServer* server = dbus_server_listen("unix:tmpdir=/tmp", &error);
    ASSERT_NE(server, nullptr) << (error.message ? error.message : "");
    Accepted accepted;
    accepted.context = server_context;
    dbus_server_set_new_connection_function(server, on_new_connection, &accepted, nullptr);
    atspi_dbus_server_setup_with_g_main(server, server_context);
    char* address = dbus_server_get_address(server);

    Seen seen;
    std::thread::id service_thread;
    DBusConnection* client = nullptr;
    // As libatspi does when an application gives it an address of its own.
    ASSERT_TRUE(AtspiService::instance().run(5s, [&] {
        service_thread = std::this_thread::get_id();
        DBusError open_error;
        dbus_error_init(&open_error);
        client = dbus_connection_open_private(address, &open_error);
        dbus_error_free(&open_error);
        if (!client) return;
        atspi_dbus_connection_setup_with_g_main(client, g_main_context_default());
        dbus_connection_add_filter(client, on_message, &seen, nullptr);
    }));
    ASSERT_NE(client, nullptr);

    ASSERT_TRUE(spin(server_context, [&] { return accepted.connection.load() != nullptr; })) << "no connection came in";
    DBusMessage* ping = dbus_message_new_signal("/test/tavo", "test.tavo.Probe", "Ping");
    dbus_connection_send(accepted.connection.load(), ping, nullptr);
    dbus_message_unref(ping);
    dbus_connection_flush(accepted.connection.load());

    ASSERT_TRUE(spin(server_context, [&] {
        std::lock_guard lock(seen.mutex);
        return seen.thread.has_value();
    })) << "the ping was never dispatched";
    EXPECT_EQ(*seen.thread, service_thread);
    EXPECT_NE(*seen.thread, std::this_thread::get_id());

    ASSERT_TRUE(AtspiService::instance().run(5s, [&] {
        dbus_connection_close(client);
        dbus_connection_unref(client);
    }));
    dbus_connection_close(accepted.connection.load());
    dbus_connection_unref(accepted.connection.load());
    dbus_server_disconnect(server);
    dbus_server_unref(server);
    dbus_free(address);
    g_main_context_unref(server_context);
}

}  // namespace
