// The dictation channel: the command builders against the shared fixtures, the script that
// carries a command, and which documents of `main` a command (or an engine request) reaches.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/engine_page.h"
#include "dictation/ptt_channel.h"
#include "dictation/ptt_commands_build.h"
#include "emr/emr_state.h"
#include "emr/engine_requests.h"
#include "fakes/fake_app.h"

using namespace std::chrono_literals;
using nlohmann::json;

namespace tavo {
namespace {

const std::filesystem::path fixtures = std::filesystem::path(TAVO_TEST_DATA_DIR) / ".." / "fixtures" / "ptt-commands";

// Reads the file as raw bytes, so that no line-ending conversion alters it. A missing file throws,
// which fails the test with the fixture's name instead of a vague parse error.
json fixture(const std::string& name) {
    std::ifstream in(fixtures / (name + ".json"), std::ios::binary);
    if (!in) throw std::runtime_error("no fixture " + name);
    return json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The command object inside a script, parsed back.
json script_command(const std::string& script) {
    // The text that must stand before the JSON. The leading check of the object makes the script
    // do nothing in a page that has not defined it. These are EXPECT checks because ASSERT cannot
    // be used in a function that returns a value.
    const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
    EXPECT_TRUE(script.starts_with(head)) << script;
    EXPECT_TRUE(script.ends_with(")")) << script;
    return json::parse(script.substr(head.size(), script.size() - head.size() - 1));
}

// Checks both directions: each builder gives the JSON in its fixture, and each file in the
// directory has a case here. Adding a fixture without a builder case fails, and so does a case
// without its fixture.
TEST(PttCommandBuilders, EachMatchesItsFixtureAndEveryFixtureHasABuilder) {
    struct Case {
        const char* fixture;
        PttCommand built;
    };
    const std::vector<Case> cases = {
        {"start", start_command(7, DictationKind::Radiology, std::string("tpl-ct-head"), "account")},
        {"stop", stop_command(7, std::string("Mild cardiomegaly.\nNo effusion."))},
        {"cancel", cancel_command(7)},
        {"pause", pause_command(7)},
        {"resume", resume_command(7)},
        {"setTemplate", set_template_command("tpl-soap", std::nullopt)},
        {"newReport", new_report_command()},
        {"setKind", set_kind_command(DictationKind::Clinical, std::nullopt)},
        {"openReport", open_report_command("visit-42", json{{"pass", false}, {"missing", {"5 mg"}}})},
        {"setMicrophone", set_microphone_command(std::string("alsa_input.usb-mic"))},
        {"setStyle", set_style_command("verbatim")},
        {"micPreview", mic_preview_command(true)},
        {"micCheck", mic_check_command()},
        {"visitSetup", visit_setup_command()},
        {"visitMicrophone", visit_microphone_command(std::nullopt)},
        {"visitNoteLanguage", visit_note_language_command(-3)},
        {"visitStart", visit_start_command(3, std::string("alsa_input.usb-mic"), VisitAudio::Virtual, 12)},
        {"visitPause", visit_pause_command(3)},
        {"visitResume", visit_resume_command(3)},
        {"visitStop", visit_stop_command(3, "SOAP Template", true, VisitAudio::Virtual)},
        {"visitDiscard", visit_discard_command(3)},
        {"visitSystemAudio", visit_system_audio_command(3, 16000, "AAABAP//")},
        {"visitSystemAudioEnd", visit_system_audio_end_command(3)},
    };
    std::vector<std::string> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Parsing the dumped text compares members regardless of order, so the order of the
        // fixture files does not matter. The one rule about order, that type comes first, is
        // checked separately below.
        EXPECT_EQ(json::parse(c.built.dump()), fixture(c.fixture));
        EXPECT_EQ(c.built.begin().key(), "type") << "the type comes first";
        covered.push_back(std::string(c.fixture) + ".json");
    }
    for (const auto& entry : std::filesystem::directory_iterator(fixtures)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(std::find(covered.begin(), covered.end(), name), covered.end()) << name << " has no builder case";
    }
}

// Covers the choices the fixtures leave out. Missing optional values are sent as null, except the
// id of setTemplate, which appears only while recording. A phone visit is split: it starts without
// system audio like one in person, but stops as a Virtual examination.
TEST(PttCommandBuilders, VariantsOfTheVisitAndDictationMembers) {
    struct Case {
        const char* name;
        PttCommand built;
        json want;
    };
    const std::vector<Case> cases = {
        {"in person, no carry, default mic", visit_start_command(1, std::nullopt, VisitAudio::InPerson, std::nullopt),
         {{"type", "visitStart"}, {"id", 1}, {"microphone", nullptr}, {"audio", "inPerson"}, {"system", false}, {"echoCancellation", false}}},
        {"phone is not fed playback audio", visit_start_command(2, std::nullopt, VisitAudio::Phone, std::nullopt),
         {{"type", "visitStart"}, {"id", 2}, {"microphone", nullptr}, {"audio", "phone"}, {"system", false}, {"echoCancellation", false}}},
        {"phone stops as a virtual examination", visit_stop_command(2, "SOAP Template", false, VisitAudio::Phone),
         {{"type", "visitStop"}, {"id", 2}, {"template", "SOAP Template"}, {"consent", false}, {"examination", "Virtual"}}},
        {"in person stops as physical", visit_stop_command(1, "Follow-up", true, VisitAudio::InPerson),
         {{"type", "visitStop"}, {"id", 1}, {"template", "Follow-up"}, {"consent", true}, {"examination", "Physical"}}},
        {"stop without a selection", stop_command(9, std::nullopt), {{"type", "stop"}, {"id", 9}, {"selection", nullptr}}},
        {"template while recording", set_template_command("t", 9), {{"type", "setTemplate"}, {"templateId", "t"}, {"id", 9}}},
        {"clinical start without a template", start_command(1, DictationKind::Clinical, std::nullopt, "fra"),
         {{"type", "start"}, {"id", 1}, {"kind", "clinical"}, {"templateId", nullptr}, {"language", "fra"}}},
        {"report without a guard", open_report_command("v", std::nullopt), {{"type", "openReport"}, {"visitId", "v"}, {"guard", nullptr}}},
        {"default microphone", set_microphone_command(std::nullopt), {{"type", "setMicrophone"}, {"microphone", nullptr}}},
        {"largest id", cancel_command(UINT64_MAX), {{"type", "cancel"}, {"id", UINT64_MAX}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The largest id also tests number handling: 18446744073709551615 has to come back digit
        // for digit, which a conversion to a floating-point number would not give.
        EXPECT_EQ(json::parse(c.built.dump()), c.want);
    }
}

TEST(PttCommandScript, TextsArriveAsSentAndBrokenUtf8IsReplaced) {
    struct Case {
        const char* name;
        std::string selection;
        // What the page should receive. It equals the selection except for broken UTF-8, where
        // each of the two bad bytes becomes one replacement character and the letters around them
        // survive.
        std::string arrives;
    };
    const std::vector<Case> cases = {
        {"quotes and backslashes", "say \"C:\\x\" 'now'", "say \"C:\\x\" 'now'"},
        {"line and paragraph separators", "a\u2028b\u2029c\nd", "a\u2028b\u2029c\nd"},
        {"a closing script tag", "</script><script>alert(1)</script>", "</script><script>alert(1)</script>"},
        {"invalid UTF-8", std::string("Na\xff\xfeme"), "Na\uFFFD\uFFFDme"},
        {"a NUL byte", std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection is text from the user's documents placed inside a script, so quotes, line
        // separators and tags must stay data. The command goes through the whole script and is
        // parsed back, which tests the escaping and not just the builder.
        const std::string script = ptt_command_script(stop_command(1, c.selection));
        EXPECT_EQ(script_command(script).at("selection").get<std::string>(), c.arrives);
        EXPECT_EQ(script.find('\0'), std::string::npos) << "a NUL is escaped";
    }
    EXPECT_EQ(ptt_command_script(mic_preview_command(false)),
              R"(window.__tavoPtt&&window.__tavoPtt.command({"type":"micPreview","on":false}))");
}

// Sends commands through the real channel to a fake main window, whose origin and pending
// navigation each test sets for itself.
struct PttChannel : ::testing::Test {
    fakes::FakeApp fake;
    App& app = fake.app;

    void SetUp() override { fake.add_window("main"); }
    // Brings the window back to its starting state between cases: no set origin, no navigation,
    // and a main window again if the last case removed it. The list of scripts is not cleared, so
    // callers count from a remembered size.
    void reset() {
        fake.fw.document_origins.clear();
        fake.fw.navigating.clear();
        if (!fake.fw.window_exists("main")) fake.add_window("main");
    }

    // Runs `work` on a worker thread while this thread serves the main thread's queue.
    template <class R>
    R on_worker(std::function<R()> work) {
        // The worker's send waits for the main thread, so simply joining it here would block both
        // for ever. The loop waits 1 ms at a time for the result and runs the posted work in
        // between; the join comes only after the result is ready.
        std::promise<R> done;
        auto result = done.get_future();
        std::thread worker([&] { done.set_value(work()); });
        while (result.wait_for(1ms) != std::future_status::ready) fake.fw.run_posted();
        worker.join();
        return result.get();
    }
    // Returns every command so far and checks on the way that each script went to main, ran on the
    // main thread and had its document checked, even when it was posted by a worker.
    std::vector<json> sent() {
        std::vector<json> out;
        for (const auto& eval : fake.fw.evals()) {
            EXPECT_EQ(eval.window, "main");
            EXPECT_TRUE(eval.on_main) << "scripts run on the main thread";
            EXPECT_TRUE(eval.document_checked);
            out.push_back(script_command(eval.script));
        }
        return out;
    }
};

// The whole origin has to match: another subdomain, port or scheme is refused just like a foreign
// site. A matching origin is still refused during a navigation, because the script could then run
// in the page that comes next.
TEST_F(PttChannel, OnlyTheWebApplicationsCurrentDocumentGetsCommands) {
    struct Case {
        const char* name;
        std::optional<std::string> origin;  // none: the main window is gone
        bool navigating;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"production web app", "https://prod.tavo.test", false, true},
        {"staging web app", "https://app.tavo.test", false, true},
        {"another service subdomain", "https://api.tavo.test", false, false},
        {"the web app on another port", "https://prod.tavo.test:8443", false, false},
        {"the web app over http", "http://prod.tavo.test", false, false},
        {"another site", "https://example.org", false, false},
        {"the web app while a navigation is pending", "https://prod.tavo.test", true, false},
        {"no main window", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        if (c.origin) fake.fw.document_origins["main"] = *c.origin;
        else fake.fw.remove_window("main");
        if (c.navigating) fake.fw.navigating = {"main"};
        // The scripts pile up over the cases, so the difference is compared: 2 for a delivered
        // case, one from each thread, and 0 for a refused one. This shows that a false answer also
        // means that nothing ran.
        const std::size_t before = fake.fw.evals().size();
        EXPECT_EQ(send_ptt_command(app, cancel_command(4)), c.delivered) << "on the main thread";
        EXPECT_EQ(on_worker<bool>([&] { return send_ptt_command(app, cancel_command(5)); }), c.delivered)
            << "from a worker";
        EXPECT_EQ(fake.fw.evals().size() - before, c.delivered ? 2u : 0u);
    }
}

TEST_F(PttChannel, OneWorkersCommandsArriveInOrder) {
    fake.fw.document_origins["main"] = "https://prod.tavo.test";
    const bool all = on_worker<bool>([&] {
        bool ok = true;
        // The send stands before the && so that it runs for every id even after a failure. The
        // other way round, the first false would skip the remaining sends.
        for (std::uint64_t id = 1; id <= 500; ++id) ok = send_ptt_command(app, pause_command(id)) && ok;
        return ok;
    });
    EXPECT_TRUE(all);
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 500u);
    // Index 0 must hold id 1 and index 499 id 500; a swapped, lost or doubled command breaks the
    // match.
    for (std::uint64_t i = 0; i < commands.size(); ++i) EXPECT_EQ(commands[i].at("id"), i + 1);
}

// When the main thread refuses the posted work, the sender has to get false back. If it waited for
// a result instead, the worker would never end and on_worker would loop for ever.
TEST_F(PttChannel, AMainThreadThatTakesNoWorkAnswersFalse) {
    fake.fw.refuse_posts = true;
    EXPECT_FALSE(on_worker<bool>([&] { return send_ptt_command(app, mic_check_command()); }));
    EXPECT_TRUE(fake.fw.evals().empty());
}

TEST_F(PttChannel, EngineRequestsToAnotherDocumentAreRefusedBeforeAnIdIsTaken) {
    // The request needs this state for its id counter; the fixture does not provide it, so it is
    // added here.
    fake.fw.states().manage(std::make_unique<EmrState>());
    for (const char* origin : {"https://api.tavo.test", "https://example.org"}) {
        SCOPED_TRACE(origin);
        fake.fw.document_origins["main"] = origin;
        auto reply = on_worker<BridgeReply>([&] { return emr_bridge_request(app, "visit", nullptr, 8); });
        ASSERT_FALSE(reply.has_value());
        EXPECT_EQ(reply.error(), "Open TAVO and sign in first");
    }
    fake.fw.document_origins["main"] = "https://prod.tavo.test";
    // The origin is right this time and only the pending navigation stands in the way; the answer
    // is the same message as for a wrong page.
    fake.fw.navigating = {"main"};
    auto reply = on_worker<BridgeReply>([&] { return emr_bridge_request(app, "visit", nullptr, 8); });
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), "Open TAVO and sign in first");
    EXPECT_TRUE(fake.fw.evals().empty());
    // Still at its first value after three refusals, so the document is checked before an id is
    // taken and no request is left waiting for a reply that cannot come.
    EXPECT_EQ(state<EmrState>(app).next_request_id.load(), 1u);
}

}  // namespace
}  // namespace tavo
