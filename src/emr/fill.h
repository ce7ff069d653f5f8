#pragma once
// Filling the EMR's fields: the "filling" screen, our own floating windows out of the way,
// and the fill of every planned target (the real text box at the click point, bottom-up order,
// the checks before each click, the focus checks, the paste, and the rules that stop it).
// Runs on the Send to EMR run thread; clicks and keys are main-thread jobs it waits for.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emr/fill_result.h"
#include "emr/locate_records.h"
#include "emr/read_back.h"
#include "shell/app.h"

namespace tavo {

// The review card's working screen: "Filling {} field{}…", "Hands off the mouse for a moment".
void show_filling(const App& app, std::size_t count);

// The bar and the dictation guide while the fill uses mouse and keyboard: the windows hidden
// are shown again, in order and without taking the focus, when the guard is dropped.
class OwnWindowsGuard {
public:
    OwnWindowsGuard() = default;
    OwnWindowsGuard(const App& app, std::vector<std::string> hidden);
    OwnWindowsGuard(OwnWindowsGuard&& other) noexcept;
    OwnWindowsGuard& operator=(OwnWindowsGuard&& other) noexcept;
    OwnWindowsGuard(const OwnWindowsGuard&) = delete;
    OwnWindowsGuard& operator=(const OwnWindowsGuard&) = delete;
    ~OwnWindowsGuard();

    // Shows the hidden windows again now; the guard then holds none.
    void show_again();
    const std::vector<std::string>& hidden() const { return hidden_; }

private:
    App app_;
    std::vector<std::string> hidden_;
};

// Hides "ptt-hud" and "dictation-guide" when they exist and are shown. Call from a worker.
OwnWindowsGuard hide_own_windows(const App& app);

// The fill. Never fails as a whole: every problem becomes a target's outcome. One result per
// target, in plan order.
std::vector<FillResult> fill_targets(const App& app, const EmrWindow& window, std::uint32_t shot_width,
                                     std::uint32_t shot_height, const std::vector<FillTarget>& targets);

}  // namespace tavo
