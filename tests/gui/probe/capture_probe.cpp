// Takes pictures of real windows with the X11 port, one command per line on standard input,
// one JSON answer per line on standard output:
//
//   emr WINDOW FILE       capture_emr_window into FILE (JPEG)
//   assist WINDOW FILE    capture_assist_screenshot into FILE (PNG), with the scale
//   quit
//
// WINDOW is an X window id such as 0x1e00003. Errors answer {"error": text}.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "emr/screenshot.h"
#include "platform/x11/x11_desktop.h"

namespace {

using nlohmann::json;

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main() {
    platform::x11::X11Desktop desktop;
    tavo::App app{nullptr, &desktop};
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, window_text, file;
        words >> command >> window_text >> file;
        if (command == "quit") break;
        const auto window = static_cast<platform::WindowId>(std::strtoull(window_text.c_str(), nullptr, 0));
        json answer;
        if (command == "emr") {
            auto shot = tavo::capture_emr_window(app, window);
            if (!shot) answer = {{"error", shot.error()}};
            else if (!write_file(file, shot->jpeg)) answer = {{"error", "could not write " + file}};
            else answer = {{"width", shot->width}, {"height", shot->height}};
        } else if (command == "assist") {
            auto shot = tavo::capture_assist_screenshot(app, window);
            if (!shot) answer = {{"error", shot.error()}};
            else if (!write_file(file, shot->png)) answer = {{"error", "could not write " + file}};
            else answer = {{"width", shot->width}, {"height", shot->height}, {"scale", shot->scale}};
        } else {
            answer = {{"error", "unknown command " + command}};
        }
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}
