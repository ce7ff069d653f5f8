// Lines per second of diag_log (stderr copy, redaction, time stamp, lock, file write and
// rotation) against plain writes of the same lines to the same two places, in one run.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "shell/diag_log.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string>& sample_lines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out{
            "startup: setup begins (+12 ms)",
            "status: Note ready · Control+Alt+V",
            "emr: patient 12345678 field \"Jane Doe\" at https://emr.example.org/chart/1?mrn=12345678",
            "emr: dob 1975-03-14 phone 613 555 0199 mail jane.doe@clinic.org",
            "title: DOE, Jane - Chart",
            "ui: Пациент Иванов 1234567 “quoted text” patient's chart",
            "dictation: " + std::string(500, 'w'),
        };
        return out;
    }();
    return lines;
}

fs::path bench_folder() {
    static const fs::path folder = [] {
        auto f = fs::temp_directory_path() / ("tavo-bench-" + std::to_string(::getpid()));
        fs::remove_all(f);
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

void BM_diag_log(benchmark::State& state) {
    const auto& lines = sample_lines();
    std::size_t i = 0;
    for (auto _ : state) tavo::diag_log(lines[i++ % lines.size()]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_diag_log);

// The reference: the same stderr copy and the same line bytes appended to a file, no more.
void BM_plain_write(benchmark::State& state) {
    const auto& lines = sample_lines();
    int fd = ::open((bench_folder() / "plain.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    std::size_t i = 0, size = 0;
    for (auto _ : state) {
        const std::string& text = lines[i++ % lines.size()];
        std::string err = "[tavo-desktop] " + text + "\n";
        benchmark::DoNotOptimize(::write(STDERR_FILENO, err.data(), err.size()));
        std::string line = "2024-03-14T09:05:07Z " + text + "\n";
        benchmark::DoNotOptimize(::write(fd, line.data(), line.size()));
        size += line.size();
        if (size > 1'000'000) {
            benchmark::DoNotOptimize(::ftruncate(fd, 0));
            size = 0;
        }
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plain_write);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) rates[run.benchmark_name()] = it->second.value;
        }
    }
    std::map<std::string, double> rates;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Both sides write their standard error copy; it goes nowhere here so the terminal is not the limit.
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    int saved_stderr = ::dup(STDERR_FILENO);
    ::dup2(null_fd, STDERR_FILENO);
    tavo::open_diag_log(bench_folder() / "logs");

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    ::dup2(saved_stderr, STDERR_FILENO);
    double logged = reporter.rates["BM_diag_log"], plain = reporter.rates["BM_plain_write"];
    if (logged > 0 && plain > 0)
        std::printf("diag_log: %.0f lines/s, plain write: %.0f lines/s, ratio %.3f\n", logged, plain, logged / plain);
    fs::remove_all(bench_folder());
    return 0;
}
