/*
 * Keeps each version of the program in its own folder under the install root and selects one
 * through symbolic links. installed_layout accepts the running program's location and yields the
 * layout that the other functions work on. install_version has to come before point_link, which
 * refuses a version whose program file is not there. prune_versions reads the links back to decide
 * which folders stay. Nothing is held in memory between calls: the folders and links are the only
 * state.
 */
#include "shell/update_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "shell/update_version.h"

namespace tavo {
namespace fs = std::filesystem;
namespace {

// Reads errno, so it has to run before any cleanup call that could overwrite it. Callers therefore
// build the text first and close or unlink afterwards.
std::string os_error(std::string_view what, const fs::path& path) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(errno);
}

// Also used on folders: syncing a folder makes a new or renamed entry in it durable, which syncing
// the file alone does not promise.
bool fsync_path(const fs::path& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// A version text is used as a folder name only when it is a plain semantic version, so it
// can never hold "/" or "..".
bool usable_version(std::string_view version) {
    // The explicit checks keep the folder-name rule independent of what parse_semver accepts.
    return parse_semver(version).has_value() && version.find('/') == std::string_view::npos && version != "." &&
           version != "..";
}

}  // namespace

std::expected<InstallLayout, std::string> installed_layout(const fs::path& program, const fs::path& root) {
    std::error_code ec;
    InstallLayout layout{fs::weakly_canonical(root, ec)};
    if (ec) return std::unexpected("the install folder " + root.string() + " cannot be read");
    auto refuse = [&] {
        return std::unexpected("this program (" + program.string() + ") does not run from a per-user install in " +
                               root.string());
    };
    // Links are resolved first, so a start through current/tavo-desktop is judged by the real
    // versions/<v>/tavo-desktop path behind it.
    fs::path exe = fs::weakly_canonical(program, ec);
    if (ec || exe.filename() != installed_program_name) return refuse();
    fs::path version_dir = exe.parent_path();
    if (version_dir.parent_path() != layout.versions() || !usable_version(version_dir.filename().string()))
        return refuse();
    // The link only has to name a usable version; it may differ from the version this program runs
    // from.
    if (!linked_version(layout.current())) return refuse();
    // Both folders are written to: new versions go into versions/, and replacement links are made
    // in the root.
    if (::access(layout.versions().c_str(), W_OK) != 0 || ::access(layout.root.c_str(), W_OK) != 0)
        return std::unexpected("the install folder " + layout.root.string() + " is not writable");
    return layout;
}

// Reads the link's own text without following it. "versions/1.2.3" gives "1.2.3"; an absolute
// target is refused, and a target folder that does not exist still gives its name.
std::expected<std::string, std::string> linked_version(const fs::path& link) {
    std::error_code ec;
    fs::path target = fs::read_symlink(link, ec);
    if (ec) return std::unexpected(link.string() + " is not a link");
    if (target.parent_path() != "versions" || !usable_version(target.filename().string()))
        return std::unexpected(link.string() + " does not point into versions/");
    return target.filename().string();
}

std::expected<void, std::string> install_version(const InstallLayout& layout, std::string_view version,
                                                 std::span<const std::uint8_t> bytes) {
    if (!usable_version(version)) return std::unexpected("\"" + std::string(version) + "\" is not a version");
    fs::path versions = layout.versions();
    if (::mkdir(versions.c_str(), 0700) != 0 && errno != EEXIST) return std::unexpected(os_error("cannot make", versions));
    // The current version must be refused here, because the replacement step below deletes an
    // existing folder of the same name.
    if (auto current = linked_version(layout.current()); current && *current == version)
        return std::unexpected("version " + std::string(version) + " is already the current one");

    // The temporary folder lies inside versions/ so that the final rename stays within one folder.
    // mkdtemp writes the chosen name back into the string.
    std::string pattern = (versions / ".partial-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected(os_error("cannot make a folder in", versions));
    fs::path partial = pattern;  // mkdtemp makes it 0700
    // Serves the failures up to and including the rename; after that the partial folder no longer
    // exists under this name.
    auto fail = [&](std::string why) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return std::unexpected(std::move(why));
    };

    fs::path file = partial / std::string(installed_program_name);
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) return fail(os_error("cannot write", file));
    std::size_t done = 0;
    // write may take fewer bytes than asked: with 10 bytes and a first write of 6, the next one
    // starts at offset 6 and asks for 4. An interrupted call is repeated, and a result of 0 counts
    // as failure so the loop cannot spin.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string why = os_error("cannot write", file);
            ::close(fd);
            return fail(why);
        }
        done += static_cast<std::size_t>(n);
    }
    // The contents and then the folder entry are synced before the rename, so the final name does
    // not appear ahead of its data.
    if (::fsync(fd) != 0 || ::close(fd) != 0) return fail(os_error("cannot write", file));
    if (!fsync_path(partial, O_RDONLY | O_DIRECTORY)) return fail(os_error("cannot sync", partial));

    // A version left over from an earlier attempt that did not start is replaced.
    fs::path target = versions / std::string(version);
    std::error_code ec;
    // A folder cannot be renamed over one that still has entries. The error is ignored here
    // because the rename then fails and reports it.
    fs::remove_all(target, ec);
    if (::rename(partial.c_str(), target.c_str()) != 0) return fail(os_error("cannot move the new version to", target));
    if (!fsync_path(versions, O_RDONLY | O_DIRECTORY)) return std::unexpected(os_error("cannot sync", versions));
    return {};
}

std::expected<void, std::string> point_link(const InstallLayout& layout, const fs::path& link,
                                            std::string_view version) {
    if (!usable_version(version)) return std::unexpected("\"" + std::string(version) + "\" is not a version");
    // The target is relative to the root, which is the form linked_version accepts.
    std::string target = "versions/" + std::string(version);
    std::error_code ec;
    if (!fs::is_regular_file(layout.root / target / std::string(installed_program_name), ec))
        return std::unexpected("version " + std::string(version) + " is not installed");
    // mkstemp serves only to find an unused name; its file is removed again because symlink does
    // not replace an existing entry.
    std::string pattern = (layout.root / ".link-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return std::unexpected(os_error("cannot make a link in", layout.root));
    ::close(fd);
    ::unlink(pattern.c_str());
    if (::symlink(target.c_str(), pattern.c_str()) != 0) return std::unexpected(os_error("cannot make", pattern));
    // rename replaces the link itself rather than what it points at, so readers find either the
    // old target or the new one.
    if (::rename(pattern.c_str(), link.c_str()) != 0) {
        std::string why = os_error("cannot switch", link);
        ::unlink(pattern.c_str());
        return std::unexpected(why);
    }
    if (!fsync_path(layout.root, O_RDONLY | O_DIRECTORY)) return std::unexpected(os_error("cannot sync", layout.root));
    return {};
}

// With current at 1.3.0 and both previous and running at 1.2.0, a 1.1.0 folder and any partial
// folder are removed. The running version is compared separately because current may already have
// been switched away from it.
void prune_versions(const InstallLayout& layout, std::string_view running) {
    auto current = linked_version(layout.current());
    if (!current) return;  // without a current version nothing is known to be safe to remove
    auto previous = linked_version(layout.previous());
    std::error_code ec;
    for (fs::directory_iterator it(layout.versions(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name == *current || name == running || (previous && name == *previous)) continue;
        std::error_code ignored;
        fs::remove_all(it->path(), ignored);
    }
}

}  // namespace tavo
