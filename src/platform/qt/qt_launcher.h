/*
 * Declares the Qt launcher: make_desktop builds on a framework that must already exist, while
 * make_check_desktop works without one.
 */
#pragma once
#include "platform/launcher.h"

namespace platform::qt {

class QtLauncher final : public Launcher {
public:
    void register_page_scheme() override;
    std::unique_ptr<Framework> make_framework(int& argc, char** argv) override;
    std::unique_ptr<Desktop> make_desktop(Framework& framework) override;
    std::unique_ptr<Desktop> make_check_desktop() override;
};

}  // namespace platform::qt
