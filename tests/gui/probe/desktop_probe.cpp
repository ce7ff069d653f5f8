// Drives the real desktop port (EWMH windows, the AT-SPI service) and the window logic on top
// of it inside a GUI test session, one command per line on standard input, one JSON answer per
// line on standard output:
//
//   windows                  the listed windows with their executables and classes
//   hook                     installs the foreground-change hook
//   pump                     runs what the hook delivered; answers the last foreign process
//                            after each delivery, in order, and as it is now
//   dialog WINDOW            maps a dialog of ours that is transient for WINDOW
//   front WINDOW             whether WINDOW counts as in front
//   tree WINDOW              reads WINDOW's text fields from two worker threads at once
//   quit
//
// WINDOW is an X window id such as 0x1e00003.
#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "emr/foreground_hook.h"
#include "emr/ui_automation.h"
#include "emr/window_info.h"
#include "fakes/fake_framework.h"
#include "platform/x11/x11_desktop.h"

namespace {

using nlohmann::json;

std::string hex(platform::WindowId id) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(id));
    return text;
}

json rect_json(const std::optional<platform::ScreenRect>& rect) {
    if (!rect) return nullptr;
    return json{{"x", rect->x}, {"y", rect->y}, {"width", rect->width}, {"height", rect->height}};
}

json windows_json(const tavo::App& app) {
    json out = json::array();
    const std::uint32_t own = app.desk().processes().own_process_id();
    for (platform::WindowId id : app.desk().windows().top_level_windows()) {
        auto info = tavo::read_window_info(app, id);
        if (!info) continue;
        auto attributes = app.desk().windows().window_attributes(id);
        out.push_back({{"id", hex(id)},
                       {"pid", info->pid},
                       {"exe", info->exe},
                       {"title", attributes ? attributes->title : ""},
                       {"reason", std::string(tavo::window_class_reason(tavo::classify_window(*info, own)))},
                       {"rect", rect_json(info->rect)}});
    }
    return out;
}

// What one worker thread reads of the window's text fields.
json read_fields(const tavo::App& app, platform::WindowId window) {
    json out;
    auto& tree = tavo::uia_client_for_thread(app);
    auto root = tree.element_of_window(window);
    out["window_element"] = root != nullptr;
    platform::ElementQuery edits;
    edits.roles = {platform::ElementRole::Edit};
    json fields = json::array();
    std::optional<platform::ScreenRect> first_rect;
    if (auto found = tavo::find_all_descendants(app, root, edits)) {
        for (const auto& field : *found) {
            auto rect = tavo::element_rect(app, field);
            if (!first_rect) first_rect = rect;
            fields.push_back({{"id", tree.automation_id(field).value_or("")},
                              {"value", tavo::element_value_text(app, field).value_or("")},
                              {"writable", tavo::value_pattern(app, field) &&
                                               !tavo::value_pattern(app, field)->read_only},
                              {"rect", rect_json(rect)}});
        }
    }
    out["fields"] = fields;
    if (first_rect) {
        auto at = tavo::element_at_point(app, first_rect->x + first_rect->width / 2, first_rect->y + first_rect->height / 2);
        out["at_first_field"] = at ? tree.automation_id(at).value_or("") : "";
        auto box = tavo::text_box_at(app, first_rect->x + 3, first_rect->y + 3,
                                     app.desk().windows().window_attributes(window)->pid);
        out["text_box_at_first_field"] = box ? tree.automation_id(box).value_or("") : "";
    }
    auto focused = tavo::focused_element(app);
    out["focused"] = focused ? tree.automation_id(focused).value_or("") : "";
    return out;
}

// A dialog of ours, transient for `owner`, mapped and named "Probe dialog".
platform::WindowId map_dialog(platform::WindowId owner) {
    static xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (!c || xcb_connection_has_error(c)) return 0;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    auto atom = [&](const char* name) {
        auto reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                           nullptr);
        xcb_atom_t value = reply ? reply->atom : 0;
        std::free(reply);
        return value;
    };
    xcb_window_t dialog = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, dialog, screen->root, 100, 100, 320, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    const auto owner_window = static_cast<xcb_window_t>(owner);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1,
                        &owner_window);
    const char title[] = "Probe dialog";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof title - 1, title);
    const xcb_atom_t dialog_type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dialog_type);
    const std::uint32_t pid = static_cast<std::uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_map_window(c, dialog);
    xcb_flush(c);
    return dialog;
}

platform::WindowId parse_window(std::istringstream& words) {
    std::string text;
    words >> text;
    return std::stoull(text, nullptr, 0);
}

// Notes the remembered process after each delivery, so a test sees every step the hook took.
class TrailFramework final : public fakes::FakeFramework {
public:
    bool post(std::function<void()> work) override {
        return FakeFramework::post([this, work = std::move(work)] {
            work();
            trail.push_back(tavo::last_foreign_foreground().load());
        });
    }
    std::vector<std::uint32_t> trail;  // main thread only
};

}  // namespace

int main() {
    TrailFramework framework;  // this thread is its main thread; `pump` runs what was posted
    platform::x11::X11Desktop desktop(&framework);
    const tavo::App app{&framework, &desktop};

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        json answer;
        if (command == "windows") {
            answer["windows"] = windows_json(app);
        } else if (command == "hook") {
            answer["hook"] = tavo::foreground_hook(app);
        } else if (command == "pump") {
            answer["ran"] = framework.run_posted();
            answer["trail"] = std::exchange(framework.trail, {});
            answer["last"] = tavo::last_foreign_foreground().load();
        } else if (command == "dialog") {
            answer["dialog"] = hex(map_dialog(parse_window(words)));
        } else if (command == "front") {
            const platform::WindowId window = parse_window(words);
            answer["in_front"] = tavo::is_foreground_window(app, window);
            answer["foreground"] = hex(desktop.windows().foreground_window().value_or(0));
        } else if (command == "tree") {
            const platform::WindowId window = parse_window(words);
            json first, second;
            std::thread a([&] { first = read_fields(app, window); });
            std::thread b([&] { second = read_fields(app, window); });
            a.join();
            b.join();
            answer["threads"] = json::array({first, second});
            // The main thread never waits for the accessibility service.
            answer["main_thread_element"] = tavo::uia_client_for_thread(app).element_of_window(window) != nullptr;
        } else if (command == "quit") {
            break;
        } else {
            answer["error"] = "unknown command: " + command;
        }
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}
