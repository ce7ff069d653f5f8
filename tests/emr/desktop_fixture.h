#pragma once
// A scripted desktop of other applications' windows for the window tests.
#include <gtest/gtest.h>

#include <string>

#include "emr/foreground_hook.h"
#include "fakes/fake_desktop.h"
#include "shell/app.h"

namespace emr_test {

struct DesktopFixture : ::testing::Test {
    fakes::FakeDesktop desk;
    tavo::App app{nullptr, &desk};

    void SetUp() override { tavo::last_foreign_foreground().store(0); }

    // A process with its executable, and one ordinary window of it.
    platform::WindowAttributes& window(platform::WindowId id, std::uint32_t pid, const std::string& exe,
                                       double width = 800, double height = 600) {
        desk.procs.image_paths[pid] = "/usr/bin/" + exe;
        return desk.wins.add(id, fakes::plain_window(pid, exe + " window", width, height)).attributes;
    }
};

}  // namespace emr_test
