/*
 * Sends each log line to standard error, then to an optional observer, then, redacted and
 * time-stamped, to a size-limited file. The file's descriptor, path and size sit in one
 * process-wide record that open_diag_log fills once; until then lines skip the file. Standard
 * error, the observer and the file have a lock each, taken one after another and never nested. The
 * tail reader and line splitter work on a path alone and take no lock.
 */
#include "shell/diag_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include <fmt/format.h>

#include "shell/log_redact.h"
#include "shell/log_unicode.h"

namespace tavo {
namespace {

// The process-wide log record: set once, then its file and size change only under the lock.
struct DiagLog {
    std::mutex lock;
    // Atomic so that diag_log and open_diag_log can test it without the lock; the other fields are
    // read only under it.
    std::atomic<bool> set{false};
    // Stays -1 with `set` true when the file could not be opened: the path is known, but lines are
    // dropped.
    int fd = -1;
    std::filesystem::path path;
    // Counted from the length at opening plus the bytes written since, so no line needs an fstat.
    std::uint64_t size = 0;
};

DiagLog& the_log() {
    static DiagLog* log = new DiagLog();  // never destroyed: threads may log during exit
    return *log;
}

std::mutex& stderr_lock() {
    static auto* lock = new std::mutex();
    return *lock;
}

struct Observer {
    std::mutex lock;
    std::function<void(std::string_view)> fn;
};

Observer& the_observer() {
    static auto* observer = new Observer();
    return *observer;
}

// Writes all of `data`; false when the system refused (the rest is dropped).
bool write_all(int fd, std::string_view data, std::size_t* written = nullptr) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        // A signal that interrupts the write is no refusal; the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    // Reported after a failure too, so the caller can count a partly written line.
    if (written) *written = done;
    return done == data.size();
}

// A reader that went away (a closed pipe on standard error) must not end the program.
void ignore_sigpipe_once() {
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
}

// Missing folders are made private; existing ones are left as they are.
void create_private_folders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (partial == partial.root_path()) continue;
        // EEXIST is the normal case for parent folders. Any other error ends the walk, and opening
        // the log file then fails without harm to the caller.
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
}

// The caller holds log.lock. The older copy is replaced, so at most two files remain.
void rotate(DiagLog& log) {
    if (log.fd >= 0) ::close(log.fd);
    log.fd = -1;
    auto older = rotated_log_path(log.path);
    ::unlink(older.c_str());
    ::rename(log.path.c_str(), older.c_str());
    auto reopened = open_log_file(log.path);
    log.fd = reopened.fd;
    // Taken from the reopened file instead of set to 0, so the count still holds if the rename
    // failed and the same file was opened again.
    log.size = reopened.length;
}

}  // namespace

OpenedLogFile open_log_file(const std::filesystem::path& path) {
    // O_APPEND puts every write at the current end of the file, and O_CLOEXEC keeps the descriptor
    // out of programs started later.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    struct stat st {};
    std::uint64_t length = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    return {fd, length};
}

std::filesystem::path rotated_log_path(const std::filesystem::path& path) {
    auto older = path;
    older.replace_extension("log.1");
    return older;
}

void open_diag_log(const std::filesystem::path& folder) {
    ignore_sigpipe_once();
    if (the_log().set.load()) return;  // set once: nothing is created for a later folder
    create_private_folders(folder);
    auto path = folder / log_file_name;
    auto opened = open_log_file(path);
    auto& log = the_log();
    std::lock_guard guard(log.lock);
    // Two threads can both pass the first test; the one that gets the lock second closes its own
    // descriptor and leaves the record alone.
    if (log.set.load()) {
        if (opened.fd >= 0) ::close(opened.fd);
        return;
    }
    log.fd = opened.fd;
    log.path = std::move(path);
    log.size = opened.length;
    log.set.store(true);
}

std::optional<std::filesystem::path> diag_log_path() {
    auto& log = the_log();
    std::lock_guard guard(log.lock);
    if (!log.set.load()) return std::nullopt;
    return log.path;
}

void set_diag_log_observer(std::function<void(std::string_view)> fn) {
    auto& observer = the_observer();
    std::lock_guard guard(observer.lock);
    observer.fn = std::move(fn);
}

void diag_log(std::string_view text) {
    ignore_sigpipe_once();
    {
        std::string line = fmt::format("[tavo-desktop] {}\n", text);
        std::lock_guard guard(stderr_lock());
        write_all(STDERR_FILENO, line);
    }
    {
        auto& observer = the_observer();
        std::lock_guard guard(observer.lock);
        // Runs under the observer lock, so the function must not call diag_log or
        // set_diag_log_observer itself: the mutex is not recursive.
        if (observer.fn) observer.fn(text);
    }
    auto& log = the_log();
    if (!log.set.load()) return;
    // Redaction runs before the lock is taken, so other threads don't wait for it.
    std::string redacted = redact_log_text(text);

    std::lock_guard guard(log.lock);
    // Stamped under the lock, so stamps follow the order of the lines in the file.
    std::string line = log_time_stamp(std::chrono::system_clock::now());
    line.reserve(line.size() + redacted.size() + 2);
    line.append(" ").append(redacted).append("\n");
    // At size 999,950 a line of 50 bytes still fits, reaching exactly 1,000,000; one of 51 bytes
    // rotates first.
    if (log.size + line.size() > log_size_limit) rotate(log);
    if (log.fd < 0) return;
    std::size_t written = 0;
    write_all(log.fd, line, &written);
    log.size += written;
}

std::string log_time_stamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto seconds = floor<std::chrono::seconds>(when);
    if (seconds.time_since_epoch().count() < 0) seconds = sys_seconds{};
    auto day = floor<days>(seconds);
    year_month_day date{day};
    hh_mm_ss time{seconds - day};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count(), time.seconds().count());
}

std::string read_log_tail(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from hanging if the path names a pipe without a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::uint64_t length = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    // A file of 200,000 bytes is read from offset 68,928; one of 131,072 or fewer from 0.
    auto offset = static_cast<off_t>(length > log_tail_bytes ? length - log_tail_bytes : 0);
    std::string bytes;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
        if (bytes.size() >= log_tail_bytes) break;  // a file still growing is read as far as it was
    }
    ::close(fd);
    return encode_log_text(decode_log_text(bytes));
}

std::vector<std::string> log_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::size_t stop = end == std::string_view::npos ? text.size() : end;
        std::string_view line = text.substr(start, stop - start);
        // Only a carriage return before a line feed goes: "a\r\nb\r" gives "a" and "b\r".
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace tavo
