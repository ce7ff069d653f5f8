// `page_loaded` from the main window: the engine on the two web-app hosts only, the visit
// declared lost, the one-time tray hint, and nothing at all after a server error or from
// another window.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_test_support.h"
#include "pages/embedded_assets.h"
#include "pages/page_load.h"

namespace tavo {
namespace {

using nlohmann::json;

std::uint64_t now_ms() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

struct PageLoaded : test::CommandFixture {
    void SetUp() override {
        CommandFixture::SetUp();
        start();
        open_windows();
    }

    void main_shows(const std::string& url) { ASSERT_TRUE(fw.ops.navigate("main", url).has_value()); }

    AppCommandReply report(std::optional<int> status, std::string_view label = "main") {
        json args = json::object();
        if (status) args["status"] = *status;
        return call(label, "page_loaded", args);
    }

    int engine_evals() {
        int count = 0;
        for (const auto& eval : fw.evals())
            if (eval.window == "main" && eval.script == embedded::engine_bundle_text()) ++count;
        return count;
    }
    int hint_evals() {
        int count = 0;
        for (const auto& eval : fw.evals())
            if (eval.window == "main" && eval.script == tray_hint_script()) ++count;
        return count;
    }

    VisitRecording& recording_set(VisitStatus status, std::optional<std::uint64_t> since, std::uint64_t elapsed) {
        auto guard = state<VisitState>(app).recording.lock();
        guard->status = status;
        guard->running_since = since;
        guard->elapsed_ms = elapsed;
        guard->id = 4;
        return *guard;
    }
    VisitRecording recording() { return state<VisitState>(app).recording.get(); }

    std::shared_ptr<std::atomic<bool>> capture_running() {
        CallAudio audio;
        audio.visit_id = 4;
        state<VisitState>(app).call_audio.set(audio);
        return audio.handle.stop_flag;
    }

    json settings_file_json() { return json::parse(test::file_bytes(settings_file)); }
};

TEST_F(PageLoaded, TheEngineGoesToTheTwoWebAppHostsOnly) {
    struct Case {
        const char* name;
        std::optional<int> status;
        std::string url;
        int engines;
    };
    const std::vector<Case> cases = {
        {"production 200", 200, "https://prod.tavo.test/visits/abc", 1},
        {"staging, no status", std::nullopt, "https://app.tavo.test/", 1},
        {"production 404", 404, "https://prod.tavo.test/missing", 1},
        {"status 499", 499, "https://app.tavo.test/x", 1},
        {"another service host", 200, "https://www.tavo.test/sign-in", 0},
        {"the API host", 200, "https://api.tavo.test/", 0},
        {"a look-alike host", 200, "https://prod.tavo.test.example.com/", 0},
        {"another port", 200, "https://prod.tavo.test:8443/", 0},
        {"a local page", 200, "tavo://localhost/status.html", 0},
        {"nothing shown yet", 200, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main_shows(c.url);
        const int before = engine_evals();
        EXPECT_EQ(test::reply_of(report(c.status)), "null");
        EXPECT_EQ(engine_evals() - before, c.engines);
    }
}

TEST_F(PageLoaded, AServerErrorGetsNoEngineNoVisitCheckAndNoHint) {
    main_shows("https://prod.tavo.test/visits");
    recording_set(VisitStatus::Recording, now_ms(), 0);
    auto capture = capture_running();
    EXPECT_EQ(test::reply_of(report(503)), "null");
    EXPECT_TRUE(fw.evals().empty());
    EXPECT_EQ(recording().status, VisitStatus::Recording);
    EXPECT_FALSE(capture->load());
    EXPECT_FALSE(shared().settings.get().trayHintShown);
}

TEST_F(PageLoaded, AReportFromAnotherWindowChangesNothing) {
    main_shows("https://prod.tavo.test/");
    shared().main_navigation.store(5);
    recording_set(VisitStatus::Starting, std::nullopt, 0);
    EXPECT_EQ(test::reply_of(report(200, "settings")), "null");
    EXPECT_EQ(shared().loaded_navigation.load(), 0u);
    EXPECT_TRUE(fw.evals().empty());
    EXPECT_EQ(recording().status, VisitStatus::Starting);

    EXPECT_EQ(test::reply_of(report(200)), "null");
    EXPECT_EQ(shared().loaded_navigation.load(), 5u);
}

TEST_F(PageLoaded, AVisitStartingRecordingOrSavingIsDeclaredLost) {
    struct Case {
        const char* name;
        VisitStatus status;
        std::optional<std::int64_t> since_offset_ms;  // from now
        bool lost;
    };
    const std::vector<Case> cases = {
        {"recording", VisitStatus::Recording, -5000, true},
        {"starting, clock not running", VisitStatus::Starting, std::nullopt, true},
        {"recording, the clock went back", VisitStatus::Recording, 3'600'000, true},
        {"saving: its engine is gone as well", VisitStatus::Saving, -5000, true},
        {"uploading", VisitStatus::Processing, -5000, false},
        {"idle", VisitStatus::Idle, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main_shows("https://www.tavo.test/");
        const std::uint64_t now = now_ms();
        std::optional<std::uint64_t> since;
        if (c.since_offset_ms) since = static_cast<std::uint64_t>(static_cast<std::int64_t>(now) + *c.since_offset_ms);
        recording_set(c.status, since, 1000);
        auto capture = capture_running();

        EXPECT_EQ(test::reply_of(report(200)), "null");
        VisitRecording after = recording();
        // The capture is stopped on a thread of its own: give it a moment for the lost visit.
        if (c.lost) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!capture->load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(capture->load(), c.lost) << "the playback-audio capture stops only for a lost visit";
        EXPECT_EQ(state<VisitState>(app).call_audio.get().has_value(), !c.lost);
        if (!c.lost) {
            EXPECT_EQ(after.status, c.status);
            EXPECT_EQ(after.running_since, since);
            EXPECT_EQ(after.elapsed_ms, 1000u);
            continue;
        }
        EXPECT_EQ(after.status, VisitStatus::Idle);
        EXPECT_FALSE(after.running_since);
        if (c.since_offset_ms && *c.since_offset_ms < 0) {
            EXPECT_GE(after.elapsed_ms, 6000u) << "the running stretch is added";
        } else {
            EXPECT_EQ(after.elapsed_ms, 1000u) << "nothing is added without a stretch or when the clock went back";
        }
    }
}

TEST_F(PageLoaded, TheTrayHintIsHandedOverOnceAndWrittenOnce) {
    main_shows("https://www.tavo.test/sign-in");
    EXPECT_EQ(test::reply_of(report(std::nullopt)), "null");
    EXPECT_EQ(hint_evals(), 1) << "a page of any host gets the hint";
    EXPECT_TRUE(shared().settings.get().trayHintShown);
    EXPECT_EQ(settings_file_json().at("trayHintShown"), true);
    EXPECT_EQ(logged_with("first run:"), std::vector<std::string>{"first run: menu bar / tray hint shown"});

    std::filesystem::remove(settings_file);
    main_shows("https://prod.tavo.test/");
    EXPECT_EQ(test::reply_of(report(200)), "null");
    EXPECT_EQ(hint_evals(), 1);
    EXPECT_FALSE(std::filesystem::exists(settings_file)) << "the file is written once";
    EXPECT_EQ(logged_with("first run:").size(), 1u);
}

TEST_F(PageLoaded, TheHintScriptCarriesTheTrayPicture) {
    const std::string script = tray_hint_script();
    const std::string head = "window.__tavoDesktopTrayHint && window.__tavoDesktopTrayHint('data:image/png;base64,";
    ASSERT_TRUE(script.starts_with(head));
    ASSERT_TRUE(script.ends_with("', 'windows')"));
    // The standard Base64 of a PNG starts with its signature's encoding and has no line breaks.
    const std::string encoded = script.substr(head.size(), script.size() - head.size() - std::string("', 'windows')").size());
    EXPECT_TRUE(encoded.starts_with("iVBORw0KGgo"));
    EXPECT_EQ(encoded.size(), (embedded::tray_picture_png().size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
              std::string::npos);
}

TEST_F(PageLoaded, AFailedHandOverIsTriedAgainAtTheNextReport) {
    main_shows("https://prod.tavo.test/");
    fw.eval_error = "the page went away";
    EXPECT_EQ(test::reply_of(report(200)), "null");
    EXPECT_FALSE(shared().settings.get().trayHintShown);
    EXPECT_FALSE(std::filesystem::exists(settings_file));
    EXPECT_TRUE(logged_with("first run:").empty());

    fw.eval_error.reset();
    EXPECT_EQ(test::reply_of(report(200)), "null");
    EXPECT_EQ(hint_evals(), 1);
    EXPECT_TRUE(shared().settings.get().trayHintShown);
}

TEST_F(PageLoaded, ASettingsChangeMadeDuringTheHandOverIsKept) {
    main_shows("https://prod.tavo.test/");
    // Another thread stores a change while the hint is being handed over.
    fw.on_eval = [this](const fakes::FakeFramework::Eval& eval) {
        if (eval.script != tray_hint_script()) return;
        auto settings = shared().settings.lock();
        settings->sectionMode = !settings->sectionMode;
    };
    const bool section_mode = !shared().settings.get().sectionMode;
    EXPECT_EQ(test::reply_of(report(200)), "null");
    Settings now = shared().settings.get();
    EXPECT_TRUE(now.trayHintShown);
    EXPECT_EQ(now.sectionMode, section_mode);
    json file = settings_file_json();
    EXPECT_EQ(file.at("trayHintShown"), true);
    EXPECT_EQ(file.at("sectionMode"), section_mode);
}

TEST_F(PageLoaded, AFailedSettingsWriteKeepsTheHintShownForThisRun) {
    main_shows("https://prod.tavo.test/");
    std::filesystem::create_directories(settings_file.string() + ".tmp");  // the write's temporary file cannot be made
    EXPECT_EQ(test::reply_of(report(200)), "null");
    EXPECT_TRUE(shared().settings.get().trayHintShown);
    EXPECT_FALSE(std::filesystem::exists(settings_file));
    EXPECT_EQ(logged_with("first run:").size(), 1u);
    EXPECT_EQ(logged().size(), 1u) << "the failed write is not logged";

    EXPECT_EQ(test::reply_of(report(200)), "null");
    EXPECT_EQ(hint_evals(), 1);
}

}  // namespace
}  // namespace tavo
