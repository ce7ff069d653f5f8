#pragma once
// The per-user install that updates go into:
//   <data>/app.tavo.desktop/versions/<v>/tavo-desktop
//   <data>/app.tavo.desktop/current  -> versions/<v>
//   <data>/app.tavo.desktop/previous -> versions/<earlier v>   (the one kept for going back)
// A new version is written into a fresh 0700 ".partial-XXXXXX" folder, synced and renamed
// into place, and `current` is switched by renaming a new link over it, so a crash at any
// point leaves either the old or the new version whole.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

inline constexpr std::string_view installed_program_name = "tavo-desktop";

struct InstallLayout {
    std::filesystem::path root;  // <data>/app.tavo.desktop

    std::filesystem::path versions() const { return root / "versions"; }
    std::filesystem::path current() const { return root / "current"; }
    std::filesystem::path previous() const { return root / "previous"; }
    std::filesystem::path program(std::string_view version) const {
        return versions() / std::string(version) / std::string(installed_program_name);
    }
    std::filesystem::path current_program() const { return current() / std::string(installed_program_name); }
};

// The install that `program` (this process's executable, links resolved) belongs to: it must
// be <root>/versions/<v>/tavo-desktop with `current` pointing into <root>/versions. The
// error says why this program does not run from a per-user install.
std::expected<InstallLayout, std::string> installed_layout(const std::filesystem::path& program,
                                                           const std::filesystem::path& root);

// The version `current` (or `previous`) points at.
std::expected<std::string, std::string> linked_version(const std::filesystem::path& link);

// Writes versions/<version>/tavo-desktop (0700) from `bytes`; does not switch `current`.
std::expected<void, std::string> install_version(const InstallLayout& layout, std::string_view version,
                                                 std::span<const std::uint8_t> bytes);

// Points `link` (current or previous) at versions/<version>, atomically.
std::expected<void, std::string> point_link(const InstallLayout& layout, const std::filesystem::path& link,
                                            std::string_view version);

// Removes every version but the ones `current` and `previous` name and the running one, and
// left-over partial folders. Failures are skipped: pruning never stands in the way of running.
void prune_versions(const InstallLayout& layout, std::string_view running);

}  // namespace tavo
