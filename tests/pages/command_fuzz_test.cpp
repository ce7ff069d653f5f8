// Malformed and random arguments for every command: never a crash, one answer per call, no
// change on a refusal, null for callers a body ignores, and only service addresses opened.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "pages/app_invoke.h"
#include "settings/settings_json.h"
#include "shell/web_app.h"

namespace tavo {
namespace {

using nlohmann::json;

// Each kind picks its bad values in refused_values and, through required, whether leaving the key
// out is an error. A new kind needs a look at both.
enum class Kind { Text, OptionalText, Boolean, OptionalU16, Any, TextMap, SettingsRecord, EnvironmentRecord, OptionalContext };

struct ArgSpec {
    const char* key;
    Kind kind;
};

// One row of the table that drives the tests below. They start from "valid" and spoil one member
// at a time, so it has to pass the frame on its own; otherwise a refusal could come from another
// argument.
struct CommandSpec {
    const char* name;
    std::vector<ArgSpec> args;
    json valid;  // arguments that pass the frame
    // Commands whose body answers null to every caller, heard or ignored.
    bool always_null = false;
};

// The keys must match those the commands read, because the expected refusal texts are built from
// them. The settings record is made from the defaults, so it has the full shape that the settings
// reader takes.
std::vector<CommandSpec> command_specs() {
    json settings = settings_to_json(default_settings());
    return {
        {"ui_log", {{"message", Kind::Text}}, {{"message", "m"}}},
        {"get_state", {}, json::object()},
        {"open_tavo", {{"newVisit", Kind::Boolean}}, {{"newVisit", false}}, true},
        {"ptt_event", {{"event", Kind::Any}}, {{"event", {{"type", "x"}}}}, true},
        {"emr_event", {{"event", Kind::Any}}, {{"event", {{"id", 1}}}}, true},
        {"hud_action", {{"action", Kind::Text}, {"value", Kind::OptionalText}}, {{"action", "noop"}, {"value", "v"}}, true},
        {"emr_action", {{"action", Kind::Text}, {"value", Kind::OptionalText}}, {{"action", "noop"}, {"value", "v"}}, true},
        {"page_loaded", {{"status", Kind::OptionalU16}}, {{"status", 200}}, true},
        {"receive_note",
         {{"text", Kind::Text}, {"viaClipboard", Kind::Boolean}, {"html", Kind::OptionalText}},
         {{"text", "n"}, {"viaClipboard", true}, {"html", "<p>n</p>"}}},
        {"open_sign_in", {{"url", Kind::Text}}, {{"url", "https://prod.tavo.test/login"}}},
        {"assist_event", {{"event", Kind::Any}}, {{"event", {{"id", 1}}}}, true},
        {"save_settings", {{"settings", Kind::SettingsRecord}}, {{"settings", settings}}},
        {"get_ptt_state", {}, json::object()},
        {"get_emr_state", {}, json::object()},
        {"assist_action", {{"action", Kind::Text}, {"value", Kind::OptionalText}}, {{"action", "noop"}}, true},
        {"set_environment", {{"environment", Kind::EnvironmentRecord}}, {{"environment", "production"}}},
        {"open_in_browser", {{"url", Kind::Text}}, {{"url", "https://help.tavo.test/a"}}},
        {"get_assist_state", {}, json::object()},
        {"request_accessibility", {}, json::object()},
        {"receive_assist_values",
         {{"flow", Kind::Text}, {"values", Kind::TextMap}, {"context", Kind::OptionalContext}},
         {{"flow", "f"}, {"values", json::object()}, {"context", nullptr}}},
        {"open_accessibility_settings", {}, json::object()},
    };
}

// Neither byte can occur in UTF-8. The JSON library stores such a string without complaint but
// throws when dumping it in its default mode, which is why the dumps of arguments in this file use
// the "replace" handler.
const std::string not_utf8("\xFF\xFE", 2);

// Values the frame must refuse for each kind of argument (missing keys are tried separately).
std::vector<json> refused_values(Kind kind) {
    // Null is listed for Text, Boolean, TextMap and the two records, but not for the optional
    // kinds, nor for Any, which accepts free content.
    switch (kind) {
        case Kind::Text: return {nullptr, 1, true, json::array(), json::object(), 1.5, not_utf8};
        case Kind::OptionalText: return {1, false, json::array({"x"}), json::object(), not_utf8};
        case Kind::Boolean: return {nullptr, "true", 0, json::array()};
        // The accepted range is 0 to 65535, so -1 and 65536 are the nearest integers outside it.
        // The text "200" must not be converted to a number.
        case Kind::OptionalU16: return {-1, 65536, 1.5, "200", true, json::array(), json::object()};
        // Every shape of JSON is allowed here, so text that is not UTF-8, nested in an object or
        // an array, is what is left to refuse.
        case Kind::Any: return {json{{"x", not_utf8}}, json::array({not_utf8})};
        // Both sides of an entry are checked: a value that is not text, and bytes that are not
        // UTF-8 in either the value or the key.
        case Kind::TextMap: return {nullptr, "x", json::array(), json{{"a", 1}}, json{{"a", nullptr}}, json{{"a", not_utf8}}, json{{not_utf8, "a"}}};
        case Kind::SettingsRecord:
            return {"x", 1, nullptr, json{{"environment", "Staging"}}, json{{"noteTtlMinutes", -1}}, json{{"hotkeys", 5}},
                    json{{"dictation", {{"language", not_utf8}}}}};
        // Names are matched with their case: "production" is the valid argument in the table,
        // "Production" is refused.
        case Kind::EnvironmentRecord: return {"Production", "", 1, nullptr, json::array()};
        case Kind::OptionalContext:
            // The patient object fails for want of a name, and the array because a context given
            // as an array needs two elements.
            return {"x", 1, json{{"visitId", 1}}, json{{"patient", json::object()}}, json::array({1}), json{{"visitId", not_utf8}}};
    }
    // Each enumerator returns above. One added without a case would end up here with no bad
    // values, and its argument would then be tested only for being absent.
    return {};
}

// Any is required as well: its content is free, but the key itself has to be there.
bool required(Kind kind) {
    return kind != Kind::OptionalText && kind != Kind::OptionalU16 && kind != Kind::OptionalContext;
}

// Everything a refused or ignored call must leave as it was.
struct Snapshot {
    Settings settings;
    // The bytes on disk are held beside the settings in memory, so a refused save that reached
    // only the file still shows.
    std::string file;
    std::optional<std::string> note_text, note_html, note_clipboard;
    std::uint64_t cursor = 0;
    std::string status;
    EmrReview review;
    std::size_t kept = 0;
    bool question = false;
    std::size_t assist_values = 0, assist_contexts = 0;
    double review_height = 0;
    std::size_t clipboard_writes = 0;
    // Compares member by member, so a new field takes part by itself, but it also has to be filled
    // in snapshot() or it will be equal every time.
    bool operator==(const Snapshot&) const = default;
};

// The order of the set-up matters: start() registers the records that state<...>() looks up, and
// the windows must be open before the first snapshot reads the height of "emr-review". The command
// handler is what lets play_call reach the commands.
struct FuzzFixture : test::CommandFixture {
    void SetUp() override {
        test::CommandFixture::SetUp();
        start();
        open_windows();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a snapshot reads it.
        std::ofstream(settings_file) << settings_json_text(default_settings());
        // "plan" is also a value in the random pool and in the ignored copy call below, so a copy
        // action has a text it could find.
        state<EmrState>(app).kept_texts.set(KeptTexts{{{"plan", "Rest"}}, std::chrono::steady_clock::now()});
        install_app_command_handler(app);
    }
    // Reads each record in turn and not under one common lock. Two snapshots can be compared
    // because the tests take them around a single call.
    Snapshot snapshot() {
        Snapshot s;
        s.settings = shared().settings.get();
        s.file = test::file_bytes(settings_file);
        ReceivedNote note = shared().received_note.get();
        s.note_text = note.text;
        s.note_html = note.html;
        s.note_clipboard = note.clipboard_text;
        s.cursor = note.section_cursor;
        s.status = status();
        auto& emr = state<EmrState>(app);
        s.review = emr.review.get();
        s.kept = emr.kept_texts.lock()->texts.size();
        s.question = emr.pending_decision.lock()->has_value();
        auto& assist = state<AssistState>(app);
        s.assist_values = assist.flow_values.lock()->size();
        s.assist_contexts = assist.flow_contexts.lock()->size();
        // at() throws when the window is missing, so a snapshot needs open_windows() to have run.
        s.review_height = fw.windows().at("emr-review").height;
        s.clipboard_writes = desk.clip.writes().size();
        return s;
    }
    // Every address handed to the opener was a service address.
    void expect_only_service_addresses_opened() {
        for (const auto& target : fw.opened()) {
            // The address must parse before it can be passed on. A failed ASSERT leaves only this
            // helper; the test that called it goes on.
            auto address = parse_web_address(target);
            ASSERT_TRUE(address.has_value()) << target;
            EXPECT_TRUE(is_service_url(*address)) << target;
        }
    }
};

// For each argument there is one case without the key, if it is required, and one per bad value,
// with the other arguments left valid. A Text argument thus gives eight cases: seven bad values
// and the missing key. Commands without arguments add none.
TEST_F(FuzzFixture, MalformedArgumentsAreRefusedAndChangeNothing) {
    const char* labels[] = {"main", "settings", "emr-review", "emr-assist", "ptt-hud", "dictation-guide"};
    int rows = 0;
    for (const auto& spec : command_specs()) {
        for (const auto& arg : spec.args) {
            std::vector<std::pair<json, std::string>> cases;  // args, the refusal's start
            if (required(arg.kind)) {
                json args = spec.valid;
                args.erase(arg.key);
                cases.emplace_back(args, fmt::format("command {} missing required key {}", spec.name, arg.key));
            }
            for (const auto& bad : refused_values(arg.kind)) {
                json args = spec.valid;
                args[arg.key] = bad;
                cases.emplace_back(args, fmt::format("invalid args `{}` for command `{}`: ", arg.key, spec.name));
            }
            for (const auto& [args, refusal] : cases) {
                // The caller changes with every case, going round the six labels. The refusal is
                // expected whichever label comes up, so arguments are checked before a body can
                // ignore its caller: a command that answers null to the wrong window still has to
                // refuse bad arguments here.
                const char* label = labels[rows++ % std::size(labels)];
                SCOPED_TRACE(fmt::format("{} from {} with {}", spec.name, label,
                                         args.dump(-1, ' ', false, json::error_handler_t::replace)));
                Snapshot before = snapshot();
                auto reply = call(label, spec.name, args);
                // Stops the test on a success, because the next line reads error(), which exists
                // only on a refusal.
                ASSERT_FALSE(reply.has_value());
                // Only the start is compared; for a bad value the reader's own message follows the
                // colon.
                EXPECT_TRUE(reply.error().starts_with(refusal)) << reply.error();
                EXPECT_EQ(snapshot(), before);
            }
        }
    }
    // Guards against the loops running empty after a change to the tables, which would let the
    // test pass without checking anything. The present tables give 138 cases.
    EXPECT_GT(rows, 100);
    expect_only_service_addresses_opened();
}

// Random JSON from a pool of the values the commands look for, so that calls sometimes pass
// the frame and reach the bodies.
class RandomJson {
public:
    // The same seed repeats the same calls with a given standard library, but the distribution
    // used in pick may differ between libraries. An extra draw anywhere shifts everything after
    // it.
    explicit RandomJson(std::uint32_t seed) : rng_(seed) {}

    // Picks one of seven shapes, or one of the five scalars once depth is above 2, so the nesting
    // must end. An array adds one to the depth and an object two: value(0), object(1), value(2),
    // object(3), value(4), and there only scalars are left.
    json value(int depth = 0) {
        switch (pick(depth > 2 ? 5 : 7)) {
            case 0: return nullptr;
            case 1: return pick(2) == 1;
            case 2: return integers_[pick(integers_.size())];
            case 3: return floats_[pick(floats_.size())];
            case 4: return text();
            case 5: {
                json array = json::array();
                for (std::size_t i = pick(4); i > 0; --i) array.push_back(value(depth + 1));
                return array;
            }
            default: return object(depth + 1);
        }
    }
    json object(int depth = 0) {
        json out = json::object();
        // Draws up to four members. A key drawn twice overwrites the first, so the object may end
        // up smaller. One key in four comes from text() and can be empty, very long or not UTF-8.
        for (std::size_t i = pick(5); i > 0; --i) out[pick(4) == 0 ? text() : keys_[pick(keys_.size())]] = value(depth + 1);
        return out;
    }
    std::string text() {
        // About one text in twenty is very long, with two lengths that differ by a single letter.
        if (pick(20) == 0) return std::string(pick(2) ? 200'001 : 200'000, 'a');
        return texts_[pick(texts_.size())];
    }
    // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest
    // value; callers check a list that may be empty first.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

private:
    std::mt19937 rng_;
    const std::vector<std::string> keys_{"message", "newVisit", "event", "action", "value", "status", "text",
                                         "viaClipboard", "html", "url", "settings", "environment", "flow", "values",
                                         "context", "visitId", "patient", "name", "id", "ok"};
    // Holds action words and environment names that let a call get past the frame, next to near
    // misses such as "Staging". The last entry gives its length because the text has a zero byte
    // in the middle, where a plain literal would end.
    const std::vector<std::string> texts_{"", " ", "main", "production", "staging", "Staging", "resize", "copy",
                                          "close", "confirm", "cancel", "chooseOther", "changeApp", "plan", "50",
                                          "NaN", "1e999", "https://prod.tavo.test/login", "https://help.tavo.test/a",
                                          "https://evil.example/", "javascript:alert(1)", "https://prod.tavo.test\\@x",
                                          "mailto:a@tavo.test", "\r\n", "é", not_utf8, std::string("a\0b", 3)};
    // 65535 and 65536 lie on either side of the limit for the page status. The last two are the
    // ends of the signed and unsigned 64-bit ranges.
    const std::vector<json> integers_{json(0), json(1), json(-1), json(65535), json(65536), json(500),
                                      json(std::numeric_limits<std::int64_t>::min()),
                                      json(std::numeric_limits<std::uint64_t>::max())};
    // NaN and infinity survive in a direct call, but the dump writes them as null, so a call
    // through the channel delivers null in their place.
    const std::vector<json> floats_{json(0.5), json(-0.0), json(1e308), json(std::nan("")), json(INFINITY)};
};

// Makes 6000 calls, 1500 for each seed, and holds each to the rules for a refusal or a success,
// whichever it turns out to be. The labels include a popup and an empty one, which are not among
// the windows opened in SetUp.
TEST_F(FuzzFixture, SeededRandomCallsAnswerOnceAndKeepStateOnRefusals) {
    const std::vector<CommandSpec> specs = command_specs();
    const std::vector<std::string> labels{"main", "settings", "emr-review", "emr-assist", "ptt-hud", "dictation-guide",
                                          "popup-0", ""};
    int answered = 0, refused = 0;
    std::size_t opens = 0;
    for (std::uint32_t seed : {1u, 7u, 42u, 2024u}) {
        RandomJson random(seed);
        for (int i = 0; i < 1500; ++i) {
            // About one call in thirty names a command that does not exist. A spec is drawn all
            // the same, but its checks do not matter then, because a success already fails the
            // test.
            const bool unknown = random.pick(30) == 0;
            const CommandSpec& spec = specs[random.pick(specs.size())];
            const std::string command = unknown ? "no_such_command" : spec.name;
            const std::string& label = labels[random.pick(labels.size())];
            // One time in ten the arguments may be something other than an object, such as a
            // number or an array.
            json args = random.pick(10) == 0 ? random.value() : random.object();
            // Now and then a call that passes the frame, with one member made random.
            if (!unknown && random.pick(3) == 0) {
                // About a third of the known commands start from valid arguments. Random objects
                // alone would seldom hold each required key with the right type.
                args = spec.valid;
                if (!spec.args.empty() && random.pick(2) == 0)
                    args[spec.args[random.pick(spec.args.size())].key] = random.value();
            }
            // The text is cut to 300 characters, because the arguments may contain strings of
            // 200,000 letters.
            SCOPED_TRACE(fmt::format("seed {} call {}: {} from '{}' with {:.300}", seed, i, command, label,
                                     args.dump(-1, ' ', false, json::error_handler_t::replace)));

            Snapshot before = snapshot();
            platform::CommandReply reply;
            // Half of the calls take each route, and both must keep the same rules. On the text
            // route bad bytes become replacement characters before the command sees them, so text
            // that is not UTF-8 arrives only by the direct one.
            if (random.pick(2) == 0) {
                // Through the channel: the arguments as the page's JSON text.
                reply = fw.play_call({label, "https://prod.tavo.test", "https://prod.tavo.test/", command,
                                      args.dump(-1, ' ', false, json::error_handler_t::replace)});
            } else {
                // Turns the direct result into the reply type of the channel, so that one set of
                // checks below serves both routes.
                auto direct = call(label, command, args);
                reply = direct ? platform::CommandReply::success(direct->dump(-1, ' ', false, json::error_handler_t::replace))
                               : platform::CommandReply::failure(direct.error());
            }
            if (!reply.ok) {
                ++refused;
                EXPECT_FALSE(reply.error.empty());
                // A refusal must leave all the recorded state alone. A success may change it, so
                // no snapshot is compared in the other branch.
                EXPECT_EQ(snapshot(), before);
                if (unknown) {
                    EXPECT_EQ(reply.error, "Command no_such_command not found");
                }
            } else {
                ++answered;
                EXPECT_FALSE(unknown);
                EXPECT_TRUE(json::accept(reply.value)) << reply.value;
                if (spec.always_null) {
                    EXPECT_EQ(reply.value, "null");
                }
                // Counts the accepted opens for the comparison with the opener's list after the
                // loops.
                if (command == "open_sign_in" || command == "open_in_browser") ++opens;
            }
        }
    }
    // These floors show that the mix still reaches both outcomes and the opener. A change to the
    // pools or the odds can bring a count below its floor without any command having changed.
    EXPECT_GT(answered, 500);
    EXPECT_GT(refused, 500);
    EXPECT_GT(opens, 10u);
    // Every accepted open starts one opener; wait for them, then look at what they got.
    EXPECT_EQ(opened_eventually(opens).size(), opens);
    expect_only_service_addresses_opened();
}

// A body that ignores its caller answers null and changes nothing, whatever it was sent.
TEST_F(FuzzFixture, IgnoredCallersGetNullForAnyValidCall) {
    struct Ignored {
        const char* command;
        json args;
        std::vector<const char*> ignored_labels;
    };
    // The calls are chosen to have something to act on: the review window is 10 high when 500 is
    // asked for, "plan" is a kept text, and a decision is waiting when "confirm" arrives. Acting
    // on one of them would show in the snapshot or at the receiver.
    const std::vector<Ignored> rows{
        {"ptt_event", {{"event", {{"type", "level"}, {"level", 0.5}}}}, {"settings", "ptt-hud", "emr-review", ""}},
        {"page_loaded", {{"status", 503}}, {"settings", "ptt-hud", "emr-assist", "popup-0"}},
        {"hud_action", {{"action", "guide"}}, {"main", "emr-review", "emr-assist", "popup-0"}},
        {"emr_action", {{"action", "close"}}, {"main", "settings", "emr-assist", "ptt-hud"}},
        {"emr_action", {{"action", "resize"}, {"value", "500"}}, {"main", "dictation-guide"}},
        {"emr_action", {{"action", "copy"}, {"value", "plan"}}, {"main", "settings"}},
        {"emr_action", {{"action", "confirm"}}, {"settings"}},
    };
    // The sending half goes into the shared state as an open question, so each snapshot has
    // "question" set. The receiving half stays here to tell whether someone answered.
    auto [sender, receiver] = platform::make_one_shot<bool>();
    state<EmrState>(app).pending_decision.set(std::move(sender));
    for (const auto& row : rows) {
        for (const char* label : row.ignored_labels) {
            SCOPED_TRACE(fmt::format("{} from '{}'", row.command, label));
            Snapshot before = snapshot();
            EXPECT_EQ(test::reply_of(call(label, row.command, row.args)), "null");
            EXPECT_EQ(snapshot(), before);
        }
    }
    // A wait of zero looks without blocking. No value means that none of the calls, "confirm"
    // included, answered the question.
    EXPECT_FALSE(receiver.wait_for(std::chrono::milliseconds(0)).has_value());
}

}  // namespace
}  // namespace tavo
