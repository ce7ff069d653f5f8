// The playback-audio capture against the scripted device: packets mixed to mono as one table
// of formats, the relay's chunks and sample values, the reopening after losses with its limit
// of attempts, and the start of a visit's capture with its deadline, its failures, a visit
// that stopped meanwhile and a stop that came between the check and the store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "dictation/call_audio.h"
#include "dictation/engine_events.h"
#include "dictation/ptt_state.h"
#include "dictation/system_audio.h"
#include "dictation/visit_state.h"
#include "fakes/fake_app.h"
#include "shell/diag_log.h"

using namespace std::chrono_literals;
using nlohmann::json;
using platform::PlaybackFormat;
using platform::SampleFormat;

namespace tavo {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_le(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
Bytes i16(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) put_le(out, static_cast<std::uint16_t>(v), 2);
    return out;
}
Bytes i24(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) put_le(out, static_cast<std::uint32_t>(v) & 0xFFFFFF, 3);
    return out;
}
Bytes i32(std::initializer_list<std::int64_t> values) {
    Bytes out;
    for (auto v : values) put_le(out, static_cast<std::uint32_t>(v), 4);
    return out;
}
Bytes f32(std::initializer_list<float> values) {
    Bytes out;
    for (float v : values) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        put_le(out, u, 4);
    }
    return out;
}
Bytes plus(Bytes bytes, std::initializer_list<std::uint8_t> tail) {
    bytes.insert(bytes.end(), tail);
    return bytes;
}

TEST(PlaybackConversion, PacketsToMonoByFormatAndChannels) {
    struct Case {
        const char* name;
        PlaybackFormat format;
        std::optional<Bytes> bytes;  // none: a hole
        std::size_t hole_bytes;
        std::vector<float> mono;
    };
    const Case cases[] = {
        {"i16 mono", {1, 2, 48000, SampleFormat::I16}, i16({16384, -32768, 0}), 0, {0.5f, -1.0f, 0.0f}},
        {"i16 stereo averaged", {2, 2, 48000, SampleFormat::I16}, i16({16384, 0, -16384, -16384}), 0, {0.25f, -0.5f}},
        {"i24 with sign extension", {1, 3, 44100, SampleFormat::I24}, i24({0x400000, -0x400000, -1, 0x7FFFFF}), 0,
         {0.5f, -0.5f, -0x1p-23f, 0x7FFFFF * 0x1p-23f}},
        {"i24 stereo", {2, 3, 44100, SampleFormat::I24}, i24({-0x800000, 0}), 0, {-0.5f}},
        {"i32", {1, 4, 48000, SampleFormat::I32}, i32({0x40000000, -0x80000000LL}), 0, {0.5f, -1.0f}},
        {"f32 stored as it is", {1, 4, 48000, SampleFormat::F32}, f32({1.5f, -0.25f}), 0, {1.5f, -0.25f}},
        {"f32 six channels", {6, 4, 48000, SampleFormat::F32}, f32({0.6f, 0.6f, 0.6f, 0.0f, 0.0f, 0.0f}), 0, {0.3f}},
        {"no channels counts as one", {0, 2, 48000, SampleFormat::I16}, i16({16384}), 0, {0.5f}},
        {"a partial frame is ignored", {2, 2, 48000, SampleFormat::I16}, plus(i16({16384, 16384}), {1, 2, 3}), 0, {0.5f}},
        {"a partial frame alone gives nothing", {6, 4, 48000, SampleFormat::F32}, f32({1, 1, 1}), 0, {}},
        {"a hole of three stereo frames", {2, 4, 48000, SampleFormat::F32}, std::nullopt, 24, {0, 0, 0}},
        {"a hole with a partial frame", {2, 2, 48000, SampleFormat::I16}, std::nullopt, 9, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PlaybackPacket packet =
            c.bytes ? platform::PlaybackPacket{c.bytes->data(), c.bytes->size()} : platform::PlaybackPacket{nullptr, c.hole_bytes};
        const std::vector<float> mono = packet_to_mono(c.format, packet);
        ASSERT_EQ(mono.size(), c.mono.size());
        for (std::size_t i = 0; i < mono.size(); ++i) EXPECT_NEAR(mono[i], c.mono[i], 1e-6) << i;
    }
}

struct Sent {
    std::uint32_t rate;
    std::vector<std::int16_t> chunk;
};

RelaySink recording_sink(std::vector<Sent>& sent) {
    RelaySink sink;
    sink.visit_id = 7;
    sink.send = [&sent](std::uint32_t rate, const std::vector<std::int16_t>& chunk) { sent.push_back({rate, chunk}); };
    return sink;
}

TEST(PlaybackRelay, ChunksOfATenthOfASecond) {
    struct Case {
        const char* name;
        std::uint32_t rate;
        std::size_t samples;
        std::vector<std::size_t> chunks;
    };
    const Case cases[] = {
        {"48 kHz", 48000, 10000, {4800, 4800}},
        {"44.1 kHz", 44100, 8820, {4410, 4410}},
        {"below 20 Hz: one sample a chunk", 19, 3, {1, 1, 1}},
        {"not yet a chunk", 48000, 4799, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Sent> sent;
        RelaySink sink = recording_sink(sent);
        const std::vector<float> samples(c.samples, 0.25f);
        call_audio_relay(sink, c.rate, samples);
        ASSERT_EQ(sent.size(), c.chunks.size());
        for (std::size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].rate, c.rate);
            EXPECT_EQ(sent[i].chunk.size(), c.chunks[i]);
        }
    }
}

TEST(PlaybackRelay, PacketsJoinIntoChunksAndANewRateDropsThePending) {
    std::vector<Sent> sent;
    RelaySink sink = recording_sink(sent);
    call_audio_relay(sink, 100, std::vector<float>(6, 0.5f));
    call_audio_relay(sink, 100, std::vector<float>(6, -0.5f));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].chunk, (std::vector<std::int16_t>{16384, 16384, 16384, 16384, 16384, 16384, -16384, -16384, -16384, -16384}));
    // Two samples pending at 100 Hz are dropped when the rate changes.
    call_audio_relay(sink, 50, std::vector<float>(5, 1.0f));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].rate, 50u);
    EXPECT_EQ(sent[1].chunk, std::vector<std::int16_t>(5, 32767));
}

TEST(PlaybackRelay, SampleValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<float, std::int16_t>> rows = {
        {1.5f, 32767}, {1.0f, 32767}, {-1.0f, -32767}, {-7.0f, -32767}, {0.5f, 16384},
        {-0.5f, -16384}, {0.0f, 0}, {nan, 0}, {inf, 0}, {-inf, 0}, {0.75f, 24575}};
    for (const auto& [in, out] : rows) EXPECT_EQ(pcm16_sample(in), out) << in;
}

TEST(PlaybackRelay, ChunksAsLittleEndianBase64) {
    const std::vector<std::int16_t> samples = {1, -2, 32767};
    const std::string text = pcm16_base64(samples);
    EXPECT_EQ(text, "AQD+//9/");
    EXPECT_EQ(pcm16_base64({}), "");
}

// The capture loop against the fake device, with short waits.
struct Capture {
    fakes::FakePlaybackAudio device;
    std::atomic<bool> stop{false};
    std::vector<Sent> sent;
    std::optional<std::expected<void, std::string>> started;
    std::vector<std::string> stopped;
    CaptureTiming timing{1ms, 1ms, 30};

    void run() {
        RelaySink sink = recording_sink(sent);
        call_audio_capture(
            device, stop, [this](std::expected<void, std::string> s) { started = std::move(s); }, sink,
            [this](const std::string& reason) { stopped.push_back(reason); }, timing);
    }
};

fakes::ScriptedPlayback tone_stream(std::vector<fakes::PlaybackDrain> drains) {
    fakes::ScriptedPlayback s;
    s.format = {1, 2, 100, SampleFormat::I16};
    s.drains.assign(drains.begin(), drains.end());
    return s;
}
fakes::PlaybackDrain ten_samples() { return {{Bytes(i16({8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192, 8192}))}, ""}; }
fakes::PlaybackDrain lost(std::string why) { return {{}, std::move(why)}; }

TEST(PlaybackCapture, AnOpenFailureIsTheStartersToReport) {
    Capture c;
    c.device.script_failure("no sound server");
    c.run();
    ASSERT_TRUE(c.started);
    EXPECT_EQ(*c.started, std::unexpected(std::string("no sound server")));
    EXPECT_TRUE(c.stopped.empty());
}

TEST(PlaybackCapture, ThirtyLossesRecoveredAtOnceThenTheNextGivesUpWithoutAnAttempt) {
    Capture c;
    for (int i = 0; i < 31; ++i) c.device.script_stream(tone_stream({ten_samples(), lost("device " + std::to_string(i))}));
    c.device.script_stream(tone_stream({ten_samples()}));  // never asked for
    c.run();
    ASSERT_TRUE(c.started && *c.started);
    EXPECT_EQ(c.device.opens(), 31);
    EXPECT_EQ(c.device.closed(), 31);
    EXPECT_EQ(c.sent.size(), 31u);
    ASSERT_EQ(c.stopped.size(), 1u);
    EXPECT_TRUE(c.stopped[0].starts_with("output device lost: device 30 (after ")) << c.stopped[0];
    EXPECT_TRUE(c.stopped[0].ends_with(" ms)")) << c.stopped[0];
}

TEST(PlaybackCapture, ReopenFailuresCountTowardsTheSameLimit) {
    Capture c;
    c.timing.reopen_attempts = 5;
    c.device.script_stream(tone_stream({lost("gone")}));
    c.device.script_failure("no default output device");
    c.device.script_failure("no default output device");
    c.device.script_stream(tone_stream({ten_samples(), lost("gone again")}));
    // the rest of the opens find nothing
    c.run();
    EXPECT_EQ(c.device.opens(), 1 + 5);
    ASSERT_EQ(c.stopped.size(), 1u);
    EXPECT_TRUE(c.stopped[0].starts_with("output device lost: gone again (after ")) << c.stopped[0];
    EXPECT_EQ(c.sent.size(), 1u);
}

TEST(PlaybackCapture, AStopDuringTheReopenPauseEndsSilently) {
    Capture c;
    c.timing.reopen_pause = 300ms;
    c.device.script_stream(tone_stream({ten_samples(), lost("gone")}));
    c.device.script_stream(tone_stream({ten_samples()}));
    std::thread capture([&] { c.run(); });
    while (c.device.closed() < 1) std::this_thread::sleep_for(1ms);
    c.stop.store(true);
    capture.join();
    EXPECT_EQ(c.device.opens(), 1);
    EXPECT_TRUE(c.stopped.empty());
    EXPECT_EQ(c.sent.size(), 1u);
}

TEST(PlaybackCapture, HolesAreSentAsSilence) {
    Capture c;
    fakes::PlaybackDrain drain;
    drain.packets = {fakes::PlaybackHole{8}, Bytes(i16({16384, 16384, 16384, 16384, 16384, 16384}))};
    drain.lost = "done";
    c.device.script_stream(tone_stream({drain}));
    c.timing.reopen_attempts = 0;
    c.run();
    ASSERT_EQ(c.sent.size(), 1u);
    EXPECT_EQ(c.sent[0].chunk, (std::vector<std::int16_t>{0, 0, 0, 0, 16384, 16384, 16384, 16384, 16384, 16384}));
    EXPECT_EQ(c.stopped.size(), 1u);
}

// The start of a visit's capture on the fakes.
struct CallAudioStart : ::testing::Test {
    fakes::FakeApp fake;
    App& app = fake.app;
    VisitState& visits = state<VisitState>(fake.app);
    CallAudioTiming timing{300ms, {1ms, 1ms, 30}};

    void SetUp() override { fake.add_window("main"); }
    void TearDown() override {
        // Every capture thread of the test ends before the fakes go.
        stop_call_audio(app);
        wait_until([&] { return fake.desk.playback.closed() >= streams_opened(); });
        std::this_thread::sleep_for(20ms);
    }
    int streams_opened() { return opened_streams_; }

    void visit(VisitStatus status, std::uint64_t id = 5) {
        auto r = visits.recording.lock();
        r->status = status;
        r->id = id;
    }
    void script_tone() {
        fake.desk.playback.script_stream(tone_stream({ten_samples(), ten_samples()}));
        ++opened_streams_;
    }
    // Runs the fake main thread meanwhile: the relay's commands wait for it.
    template <class Done>
    void wait_until(Done done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            fake.fw.run_posted();
            std::this_thread::sleep_for(2ms);
        }
    }
    // The starter on a worker thread, as visit recording runs it.
    void start(std::uint64_t id) {
        std::atomic<bool> done{false};
        std::thread starter([&] {
            call_audio_start(app, id, timing);
            done.store(true);
        });
        wait_until([&] { return done.load(); });
        starter.join();
    }
    std::vector<json> commands() {
        std::vector<json> out;
        const std::string head = "window.__tavoPtt&&window.__tavoPtt.command(";
        for (const auto& e : fake.fw.evals())
            if (e.script.starts_with(head)) out.push_back(json::parse(e.script.substr(head.size(), e.script.size() - head.size() - 1)));
        return out;
    }
    std::vector<std::string> types() {
        std::vector<std::string> out;
        for (const json& c : commands()) out.push_back(c.at("type"));
        return out;
    }
    std::optional<std::string> notice() { return state<PttState>(app).hud.get().visit.audioNotice; }

private:
    int opened_streams_ = 0;
};

TEST_F(CallAudioStart, ARunningCaptureIsStoredAndRelaysItsChunks) {
    visit(VisitStatus::Recording);
    script_tone();
    start(5);
    auto stored = visits.call_audio.get();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->visit_id, 5u);
    EXPECT_EQ(fake.lines_starting("visit: call audio"), std::vector<std::string>{"visit: call audio on"});
    wait_until([&] { return commands().size() >= 2; });
    const std::vector<json> sent = commands();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], (json{{"type", "visitSystemAudio"}, {"id", 5}, {"rate", 100}, {"pcm", pcm16_base64(std::vector<std::int16_t>(10, 8192))}}));
    EXPECT_FALSE(notice());

    // Another visit's stop leaves it running; its own stops and joins it.
    stop_call_audio(app, 4);
    EXPECT_TRUE(visits.call_audio.get());
    stop_call_audio(app, 5);
    EXPECT_FALSE(visits.call_audio.get());
    wait_until([&] { return fake.desk.playback.closed() == 1; });
    EXPECT_EQ(fake.desk.playback.closed(), 1);
    EXPECT_EQ(fake.lines_starting("visit: call audio stopped").size(), 0u);
}

TEST_F(CallAudioStart, FailuresAreLoggedAndTheVisitRecordsTheMicrophone) {
    struct Case {
        const char* name;
        bool hold;
        std::string error;
        std::string line;
    };
    const Case cases[] = {
        {"the device cannot be opened", false, "no sound server: Connection refused",
         "visit: call audio did not start: no sound server: Connection refused"},
        {"no answer before the deadline", true, "stopped", "visit: call audio did not start: call audio did not start in time"},
    };
    std::uint64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        visit(VisitStatus::Starting, id);
        state<PttState>(app).hud.lock()->visit.audioNotice.reset();
        fake.forget_lines();
        fake.desk.playback.script_failure(c.error);
        fake.desk.playback.hold_opens(c.hold);
        const int opens = fake.desk.playback.opens();
        start(id);
        EXPECT_EQ(fake.lines_starting("visit: call audio"), std::vector<std::string>{c.line});
        EXPECT_EQ(notice(), "failed");
        ASSERT_FALSE(commands().empty());
        EXPECT_EQ(commands().back(), (json{{"type", "visitSystemAudioEnd"}, {"id", id}}));
        EXPECT_FALSE(visits.call_audio.get());
        wait_until([&] { return fake.desk.playback.opens() == opens + 1; });
        fake.desk.playback.hold_opens(false);
    }
}

TEST_F(CallAudioStart, AFailureAfterTheVisitEndedChangesNothing) {
    visit(VisitStatus::Saving);
    fake.desk.playback.script_failure("no default output device");
    start(5);
    EXPECT_FALSE(notice());
    EXPECT_TRUE(types().empty());
}

TEST_F(CallAudioStart, AVisitThatStoppedWhileTheStarterWaitedGetsNoCapture) {
    visit(VisitStatus::Starting);
    script_tone();
    fake.desk.playback.hold_opens(true);
    timing.start_wait = 5s;
    std::atomic<int> closed_at_return{-1};
    std::thread starter([&] {
        call_audio_start(app, 5, timing);
        closed_at_return.store(fake.desk.playback.closed());
    });
    std::this_thread::sleep_for(20ms);  // the starter is waiting for the held open
    visit(VisitStatus::Saving);
    stop_call_audio(app, 5);  // nothing stored yet
    fake.desk.playback.hold_opens(false);
    wait_until([&] { return closed_at_return.load() >= 0; });
    starter.join();
    EXPECT_FALSE(visits.call_audio.get());
    // Stopped and joined before the starter returned.
    EXPECT_EQ(closed_at_return.load(), 1);
    EXPECT_TRUE(fake.lines_starting("visit: call audio").empty());
}

TEST_F(CallAudioStart, AStopBetweenTheCheckAndTheStoreStillStopsTheCapture) {
    visit(VisitStatus::Recording);
    script_tone();
    // The stop comes right after the starter found the visit recording, before it stores.
    set_diag_log_observer([this](std::string_view line) {
        if (line != "visit: call audio on") return;
        visit(VisitStatus::Saving);
        stop_call_audio(app, 5);
    });
    start(5);
    set_diag_log_observer({});
    EXPECT_FALSE(visits.call_audio.get());
    EXPECT_EQ(fake.desk.playback.closed(), 1);
}

TEST_F(CallAudioStart, ANewCaptureStopsTheStoredOne) {
    visit(VisitStatus::Recording, 5);
    script_tone();
    start(5);
    visit(VisitStatus::Recording, 6);
    script_tone();
    start(6);
    EXPECT_EQ(fake.desk.playback.closed(), 1);
    ASSERT_TRUE(visits.call_audio.get());
    EXPECT_EQ(visits.call_audio.get()->visit_id, 6u);
}

TEST_F(CallAudioStart, ALostDeviceEndsTheCallAudioOfItsVisit) {
    visit(VisitStatus::Recording);
    fake.desk.playback.script_stream(tone_stream({lost("output device removed")}));
    timing.capture.reopen_attempts = 1;
    start(5);
    wait_until([&] { return !commands().empty(); });
    const auto lines = fake.lines_starting("visit: call audio stopped: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("visit: call audio stopped: output device lost: output device removed (after ")) << lines[0];
    EXPECT_EQ(notice(), "failed");
    EXPECT_EQ(commands(), std::vector<json>{(json{{"type", "visitSystemAudioEnd"}, {"id", 5}})});
    wait_until([&] { return fake.desk.playback.closed() == 1; });
}

TEST_F(CallAudioStart, EngineEventsStopOnlyTheCaptureOfTheirVisit) {
    struct Case {
        const char* name;
        json event;
        bool stopped;
    };
    const Case cases[] = {
        {"a late error of the visit before", {{"type", "visitError"}, {"id", 5}, {"code", "upload"}}, false},
        {"an error without a visit", {{"type", "visitError"}, {"code", "unavailable"}}, false},
        {"the visit before discarded", {{"type", "visitState"}, {"id", 5}, {"phase", "discarded"}}, false},
        {"this visit's error", {{"type", "visitError"}, {"id", 6}, {"code", "microphone"}}, true},
        {"this visit discarded", {{"type", "visitState"}, {"id", 6}, {"phase", "discarded"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        visit(VisitStatus::Recording, 6);
        CallAudio running;
        running.visit_id = 6;
        visits.call_audio.set(running);
        handle_ptt_event_message(app, c.event);
        const auto stored = visits.call_audio.get();
        EXPECT_EQ(!stored, c.stopped);
        wait_until([&] { return running.handle.stop_flag->load() == c.stopped; });
        EXPECT_EQ(running.handle.stop_flag->load(), c.stopped);
    }
}

}  // namespace
}  // namespace tavo
