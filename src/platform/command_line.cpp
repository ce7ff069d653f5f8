#include "platform/command_line.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace platform {
namespace {

std::expected<std::string, std::string> read_proc_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected(std::string("cannot read ") + path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct ArgumentArea {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// Fields 48 and 49 of /proc/self/stat (proc(5)); the process name before them may hold
// blanks and parentheses, so counting starts after its last ")".
std::expected<ArgumentArea, std::string> argument_area() {
    auto stat = read_proc_file("/proc/self/stat");
    if (!stat) return std::unexpected(stat.error());
    auto close = stat->rfind(')');
    if (close == std::string::npos) return std::unexpected(std::string("unreadable /proc/self/stat"));
    std::istringstream fields(stat->substr(close + 1));
    std::string field;
    ArgumentArea area;
    for (int number = 3; fields >> field; ++number) {
        std::uintptr_t* slot = number == 48 ? &area.start : number == 49 ? &area.end : nullptr;
        if (slot) std::from_chars(field.data(), field.data() + field.size(), *slot);
        if (number == 49) break;
    }
    if (area.start == 0 || area.end <= area.start)
        return std::unexpected(std::string("the kernel does not show the argument area"));
    return area;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> own_command_line() {
    auto text = read_proc_file("/proc/self/cmdline");
    if (!text) return std::unexpected(text.error());
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin < text->size()) {
        std::size_t end = text->find('\0', begin);
        if (end == std::string::npos) end = text->size();
        out.push_back(text->substr(begin, end - begin));
        begin = end + 1;
    }
    return out;
}

std::expected<void, std::string> blank_own_arguments(const std::vector<std::size_t>& indices) {
    auto area = argument_area();
    if (!area) return std::unexpected(area.error());
    // Offsets from the kernel's own copy of the area, so blanks made earlier do not shift them.
    auto text = read_proc_file("/proc/self/cmdline");
    if (!text) return std::unexpected(text.error());
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // begin, length
    for (std::size_t begin = 0; begin < text->size();) {
        std::size_t end = text->find('\0', begin);
        if (end == std::string::npos) end = text->size();
        spans.emplace_back(begin, end - begin);
        begin = end + 1;
    }
    const std::size_t size = area->end - area->start;
    for (std::size_t index : indices) {
        if (index >= spans.size()) return std::unexpected(std::string("no such argument"));
        auto [begin, length] = spans[index];
        if (begin + length > size) return std::unexpected(std::string("the argument lies outside the argument area"));
        std::memset(reinterpret_cast<char*>(area->start + begin), 0, length);
    }
    return {};
}

}  // namespace platform
