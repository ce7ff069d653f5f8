#pragma once
// How program entry reaches the real (or a test's) platform: the steps that must happen
// before the framework's application object exists, and the making of the two ports.
#include <memory>

#include "platform/desktop.h"
#include "platform/framework.h"

namespace platform {

class Launcher {
public:
    virtual ~Launcher() = default;
    // Registers the local page scheme; must run before the application object exists.
    virtual void register_page_scheme() = 0;
    // Creates the application object and the framework around it (main thread).
    virtual std::unique_ptr<Framework> make_framework(int& argc, char** argv) = 0;
    virtual std::unique_ptr<Desktop> make_desktop(Framework& framework) = 0;
    // A desktop for the command-line window check: no framework, no display required
    // (without one every window query comes back empty).
    virtual std::unique_ptr<Desktop> make_check_desktop() = 0;
};

}  // namespace platform
