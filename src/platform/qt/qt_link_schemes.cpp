#include "build_values.h"
#include "platform/qt/qt_framework.h"
#include "platform/xdg_link_schemes.h"

namespace platform::qt {

LinkSchemes& QtFramework::link_schemes() {
    // Lives as long as the process: the listener may be called until the loop ends.
    static auto* schemes = new XdgLinkSchemes(std::string(tavo::build::app_identifier), "TAVO Desktop");
    return *schemes;
}

}  // namespace platform::qt
