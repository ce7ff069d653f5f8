#include "dictation/window_size.h"

namespace tavo {

std::expected<void, std::string> window_set_size(const App& app, const std::string& label, double width,
                                                 double height) {
    return app.fw().set_window_size(label, width, height);
}

}  // namespace tavo
