#pragma once
#include "platform/desktop.h"

namespace platform::x11 {

class AtspiAccessibility final : public Accessibility {
public:
    bool ensure_enabled() override;
};

class X11Desktop final : public Desktop {
public:
    Accessibility& accessibility() override { return accessibility_; }

private:
    AtspiAccessibility accessibility_;
};

}  // namespace platform::x11
