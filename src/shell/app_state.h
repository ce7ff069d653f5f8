#pragma once
// The shell's shared state, and the downloaded update waiting for a restart.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "emr/received_note.h"
#include "platform/locked.h"
#include "settings/hotkey_notice.h"
#include "settings/settings.h"
#include "shell/tray_record.h"

namespace tavo {

struct AppState {
    AppState(std::filesystem::path settings_file, Settings loaded)
        : settings_path(std::move(settings_file)), settings(std::move(loaded)) {}

    const std::filesystem::path settings_path;
    platform::Locked<Settings> settings;
    platform::Locked<ReceivedNote> received_note;
    std::atomic<std::uint64_t> status_generation{0};
    platform::Locked<std::optional<TrayRecord>> tray;
    std::atomic<std::uint64_t> main_navigation{0};
    std::atomic<std::uint64_t> loaded_navigation{0};
    platform::Locked<std::string> status;
    platform::Locked<std::optional<HotkeyNotice>> hotkey_notice;
    platform::Locked<std::vector<std::string>> reported_hotkeys;
    std::atomic<std::uint64_t> hotkey_check_generation{0};
    // The address the main window is to open first (a browser sign-in return).
    platform::Locked<std::optional<std::string>> pending_main_url;
    std::atomic<bool> paste_busy{false};
    std::atomic<bool> main_window_opening{false};
};

// A downloaded update: the version text, the installer bytes and their signature (checked
// again just before installing).
struct PendingUpdate {
    std::string version;
    std::vector<std::uint8_t> installer;
    std::string signature{};  // Base64 text of the .minisig file
};

struct UpdateState {
    platform::Locked<std::optional<PendingUpdate>> pending;
};

}  // namespace tavo
