// Takes pictures of real windows with the X11 port, one command per line on standard input,
// one JSON answer per line on standard output:
//
//   emr WINDOW FILE       capture_emr_window into FILE (JPEG)
//   assist WINDOW FILE    capture_assist_screenshot into FILE (PNG), with the scale
//   rect WINDOW           window_rect, the rectangle screenshot pixels map onto
//   body WINDOW NOTE FILE the locate request body for the note in file NOTE and a fresh
//                         capture, written to FILE; answers the picture's size and the keys
//   plan NOTE ANSWER      plan_fill of the note's sections and the locate answer in file ANSWER
//                         (read as the run reads it), headings kept
//   quit
//
// WINDOW is an X window id such as 0x1e00003. Errors answer {"error": text}.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "emr/fill_plan.h"
#include "emr/locate.h"
#include "emr/locate_records.h"
#include "emr/screenshot.h"
#include "emr/section_keys.h"
#include "emr/window_info.h"
#include "platform/x11/x11_desktop.h"

namespace {

using nlohmann::json;

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

json box_json(const tavo::EmrBox& box) {
    return {{"x", box.x}, {"y", box.y}, {"width", box.width}, {"height", box.height}};
}

json plan_json(const std::vector<tavo::FillTarget>& plan) {
    json out = json::array();
    for (const tavo::FillTarget& target : plan) {
        out.push_back({{"keys", target.keys},
                       {"text", target.text},
                       {"fieldLabel", target.fieldLabel ? json(*target.fieldLabel) : json(nullptr)},
                       {"box", box_json(target.box)},
                       {"click", {{"x", target.click.x}, {"y", target.click.y}}},
                       {"multiLine", target.multiLine},
                       {"hasExistingText", target.hasExistingText}});
    }
    return out;
}

}  // namespace

int main() {
    platform::x11::X11Desktop desktop;
    tavo::App app{nullptr, &desktop};
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, window_text, file, extra;
        words >> command >> window_text >> file >> extra;
        if (command == "quit") break;
        if (command == "plan") {
            // plan NOTE ANSWER: the two files are the second and third words.
            const auto note = read_file(window_text);
            const auto answer_text = read_file(file);
            json answer;
            if (!note || !answer_text) {
                answer = {{"error", "could not read " + (note ? file : window_text)}};
            } else {
                auto parsed = json::parse(*answer_text, nullptr, false);
                auto located = tavo::read_locate_result(parsed);
                if (parsed.is_discarded() || !located) answer = {{"error", std::string(tavo::unexpected_answer_text)}};
                else answer = plan_json(tavo::plan_fill(tavo::send_sections(*note), located->targets, false));
            }
            std::cout << answer.dump() << std::endl;
            continue;
        }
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
        } else if (command == "rect") {
            const auto rect = tavo::window_rect(app, window);
            if (!rect) answer = {{"error", "window gone"}};
            else answer = {{"x", rect->x}, {"y", rect->y}, {"width", rect->width}, {"height", rect->height}};
        } else if (command == "body") {
            const auto note = read_file(file);
            auto shot = tavo::capture_emr_window(app, window);
            if (!note) {
                answer = {{"error", "could not read " + file}};
            } else if (!shot) {
                answer = {{"error", shot.error()}};
            } else {
                tavo::LocateBodyParts parts;
                parts.jpeg = shot->jpeg;
                parts.width = shot->width;
                parts.height = shot->height;
                parts.sections = tavo::send_sections(*note);
                json keys = json::array();
                for (const auto& section : parts.sections) keys.push_back(section.key);
                if (!write_file(extra, tavo::locate_body(parts).dump())) answer = {{"error", "could not write " + extra}};
                else answer = {{"width", shot->width}, {"height", shot->height}, {"keys", keys}};
            }
        } else {
            answer = {{"error", "unknown command " + command}};
        }
        std::cout << answer.dump() << std::endl;
    }
    return 0;
}
