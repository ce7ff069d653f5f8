// Readers of the records in engine events (object and array forms), the number readers, and
// the visit clock rules with an injected wall clock.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/event_reads.h"
#include "dictation/visit_clock.h"

using nlohmann::json;

namespace tavo {
namespace {

TEST(EventReads, RecordsInBothFormsAndTheirFailures) {
    struct Case {
        const char* name;
        const char* text;
        std::optional<TemplateRef> want;
    };
    const std::vector<Case> cases = {
        {"object", R"({"id":"t","name":"CT","kind":"clinical"})", TemplateRef{"t", "CT", DictationKind::Clinical}},
        {"object without kind", R"({"id":"t","name":"CT"})", TemplateRef{"t", "CT", DictationKind::Radiology}},
        {"unknown keys ignored", R"({"id":"t","name":"CT","kind":"radiology","extra":[1]})", TemplateRef{"t", "CT", DictationKind::Radiology}},
        {"kind in its one-key object form", R"({"id":"t","name":"CT","kind":{"clinical":null}})", TemplateRef{"t", "CT", DictationKind::Clinical}},
        {"array", R"(["t","CT","clinical"])", TemplateRef{"t", "CT", DictationKind::Clinical}},
        {"array without kind", R"(["t","CT"])", TemplateRef{"t", "CT", DictationKind::Radiology}},
        {"kind in another case", R"({"id":"t","name":"CT","kind":"Clinical"})", std::nullopt},
        {"an unknown kind", R"(["t","CT","cardiology"])", std::nullopt},
        {"id of the wrong type", R"({"id":1,"name":"CT"})", std::nullopt},
        {"no name", R"({"id":"t"})", std::nullopt},
        {"array too long", R"(["t","CT","clinical",1])", std::nullopt},
        {"array too short", R"(["t"])", std::nullopt},
        {"a text", R"("t")", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_template_ref(json::parse(c.text)), c.want) << c.name;

    EXPECT_EQ(read_microphone(json::parse(R"(["m1","USB"])")), (Microphone{"m1", "USB"}));
    EXPECT_EQ(read_microphone(json::parse(R"({"label":"USB","id":"m1"})")), (Microphone{"m1", "USB"}));
    EXPECT_FALSE(read_microphone(json::parse(R"({"id":"m1","label":null})")));
    EXPECT_EQ(read_note_language(json::parse(R"([-3,"Auto"])")), (NoteLanguage{-3, "Auto"}));
    EXPECT_EQ(read_note_language(json::parse(R"({"id":9223372036854775807,"label":"x"})")), (NoteLanguage{INT64_MAX, "x"}));
    EXPECT_FALSE(read_note_language(json::parse(R"({"id":9223372036854775808,"label":"x"})")));
    EXPECT_FALSE(read_note_language(json::parse(R"({"id":1.5,"label":"x"})")));
    EXPECT_EQ(read_visit_template(json::parse(R"(["soap","SOAP","Mine"])")), (VisitTemplate{"soap", "SOAP", "Mine"}));
    EXPECT_FALSE(read_visit_template(json::parse(R"({"value":"soap","name":"SOAP"})")));
    EXPECT_EQ(read_diff_part(json::parse(R"({"text":"b","kind":"add"})")), (DiffPart{"b", "add"}));
}

TEST(EventReads, AListReadsWholeOrNotAtAll) {
    EXPECT_EQ(read_template_refs(json::parse(R"([["a","A"],{"id":"b","name":"B","kind":"clinical"}])")),
              (std::vector<TemplateRef>{{"a", "A", DictationKind::Radiology}, {"b", "B", DictationKind::Clinical}}));
    EXPECT_EQ(read_template_refs(json::parse("[]")), std::vector<TemplateRef>{});
    EXPECT_FALSE(read_template_refs(json::parse(R"([["a","A"],{"id":"b"}])"))) << "one bad item";
    EXPECT_FALSE(read_template_refs(json::parse(R"({"id":"a","name":"A"})"))) << "not a list";
    const json event = json::parse(R"({"microphones":[["m","M"]],"bad":[["m"]]})");
    EXPECT_EQ(read_optional_microphones(event_member(event, "microphones")), (std::vector<Microphone>{{"m", "M"}}));
    EXPECT_FALSE(read_optional_microphones(event_member(event, "bad")));
    EXPECT_FALSE(read_optional_microphones(event_member(event, "absent")));
}

TEST(EventReads, UnsignedNumbersAndFieldsOfTheWrongType) {
    const json event = json::parse(
        R"({"a":0,"b":-1,"c":1.5,"d":"5","e":18446744073709551615,"f":18446744073709551616,"t":"x","flag":true,"n":0.25})");
    EXPECT_EQ(event_unsigned(event, "a"), 0u);
    EXPECT_FALSE(event_unsigned(event, "b"));
    EXPECT_FALSE(event_unsigned(event, "c"));
    EXPECT_FALSE(event_unsigned(event, "d"));
    EXPECT_EQ(event_unsigned(event, "e"), UINT64_MAX);
    EXPECT_FALSE(event_unsigned(event, "f"));
    EXPECT_EQ(event_text(event, "t"), "x");
    EXPECT_FALSE(event_text(event, "a"));
    EXPECT_FALSE(event_bool(event, "t"));
    EXPECT_EQ(event_bool(event, "flag"), true);
    EXPECT_EQ(event_number(event, "n"), 0.25);
    EXPECT_FALSE(event_number(event, "t"));
    EXPECT_EQ(event_signed(event, "b"), -1);
    EXPECT_FALSE(event_text(json::array({"t"}), "t")) << "not an object";
}

TEST(VisitClock, StopAndStartWithAnInjectedWallClock) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> running_since;
        std::uint64_t elapsed;
        std::uint64_t now;
        std::uint64_t elapsed_after;
    };
    const std::vector<Case> cases = {
        {"a running stretch is added", 1000, 500, 4000, 3500},
        {"a now before the stretch began adds 0", 5000, 500, 4000, 500},
        {"a standing clock adds nothing", std::nullopt, 500, 4000, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VisitRecording r;
        r.running_since = c.running_since;
        r.elapsed_ms = c.elapsed;
        stop_the_clock(r, c.now);
        EXPECT_EQ(r.elapsed_ms, c.elapsed_after);
        EXPECT_FALSE(r.running_since);
        start_the_clock(r, 7000);
        EXPECT_EQ(r.running_since, 7000u);
        start_the_clock(r, 9000);
        EXPECT_EQ(r.running_since, 7000u) << "a running clock is not restarted";
    }
}

TEST(VisitClock, FinishAndProcessingOnlyForTheCurrentId) {
    struct Case {
        const char* name;
        VisitStatus status;
        std::uint64_t id;
        bool finished;
        bool processed;
    };
    const std::vector<Case> cases = {
        {"recording, this id", VisitStatus::Recording, 4, true, false},
        {"saving, this id", VisitStatus::Saving, 4, true, true},
        {"processing, this id", VisitStatus::Processing, 4, true, false},
        {"starting, this id", VisitStatus::Starting, 4, true, false},
        {"idle, this id", VisitStatus::Idle, 4, false, false},
        {"saving, an older id", VisitStatus::Saving, 3, false, false},
        {"recording, an older id", VisitStatus::Recording, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VisitRecording base;
        base.status = c.status;
        base.id = 4;
        base.running_since = 1000;
        base.elapsed_ms = 100;

        VisitRecording finished = base;
        EXPECT_EQ(finish_visit(finished, c.id, 3000), c.finished);
        if (c.finished) {
            EXPECT_EQ(finished.status, VisitStatus::Idle);
            EXPECT_EQ(finished.elapsed_ms, 2100u);
            EXPECT_FALSE(finished.running_since);
        } else {
            EXPECT_EQ(finished, base);
        }

        VisitRecording processed = base;
        EXPECT_EQ(to_processing(processed, c.id, 3000), c.processed);
        if (c.processed) {
            EXPECT_EQ(processed.status, VisitStatus::Processing);
            EXPECT_EQ(processed.elapsed_ms, 2100u);
            EXPECT_EQ(processed.id, 4u);
        } else {
            EXPECT_EQ(processed, base);
        }
    }
}

TEST(VisitClock, MirrorCopiesTheClockIntoTheBarsVisitView) {
    struct Case {
        VisitStatus status;
        bool paused;
        bool locked;
        bool paused_shown;
    };
    const std::vector<Case> cases = {
        {VisitStatus::Idle, true, false, false},
        {VisitStatus::Starting, false, true, false},
        {VisitStatus::Recording, true, true, true},
        {VisitStatus::Recording, false, true, false},
        {VisitStatus::Saving, true, true, false},
        {VisitStatus::Processing, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        VisitRecording r;
        r.status = c.status;
        r.paused = c.paused;
        r.elapsed_ms = 42000;
        r.running_since = 99;
        HudVisit view;
        view.template_ = "soap";
        mirror_the_recording(view, r);
        EXPECT_EQ(view.locked, c.locked);
        EXPECT_EQ(view.paused, c.paused_shown);
        EXPECT_EQ(view.elapsedMs, 42000u);
        EXPECT_EQ(view.runningSince, 99u);
        EXPECT_EQ(view.template_, "soap") << "only the clock is copied";
    }
}

}  // namespace
}  // namespace tavo
