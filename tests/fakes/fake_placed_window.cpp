#include "fakes/fake_framework.h"

namespace fakes {

std::optional<platform::PixelPoint> FakeFramework::pointer_position() {
    std::lock_guard lock(mutex_);
    return pointer;
}

std::expected<platform::WindowFrame, std::string> FakeFramework::window_frame(const std::string& label) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
    auto it = frames.find(label);
    if (it == frames.end()) return std::unexpected(std::string("no frame yet"));
    return it->second;
}

std::expected<void, std::string> FakeFramework::set_window_rect(const std::string& label, const platform::PixelRect& rect) {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(label)) return std::unexpected("no window `" + label + "`");
    frames[label].rect = rect;
    rects_set.emplace_back(label, rect);
    return {};
}

std::expected<void, std::string> FakeFramework::show_without_activation(const std::string& label) {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    if (it == windows_.end()) return std::unexpected("no window `" + label + "`");
    it->second.visible = true;
    ++shows_without_activation[label];
    return {};
}

}  // namespace fakes
