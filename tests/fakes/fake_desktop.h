#pragma once
// A scripted desktop that records what it was asked.
#include "platform/desktop.h"

namespace fakes {

class FakeAccessibility : public platform::Accessibility {
public:
    bool ensure_enabled() override {
        ++enable_calls;
        return enabled;
    }
    bool enabled = true;
    int enable_calls = 0;
};

class FakeDesktop : public platform::Desktop {
public:
    platform::Accessibility& accessibility() override { return a11y; }
    FakeAccessibility a11y;
};

}  // namespace fakes
