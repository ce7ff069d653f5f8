#include "platform/x11/pulse_playback.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <cstring>
#include <optional>

#include <fmt/format.h>

#include "platform/x11/x11_desktop.h"

namespace platform::x11 {
namespace {

using namespace std::chrono_literals;

// Each wait of the open: a server that does not answer in this time is not there.
constexpr auto open_wait = 5s;
constexpr pa_usec_t buffer_usec = 200'000;
constexpr pa_usec_t fragment_usec = 10'000;
constexpr int iterations_per_drain = 64;

struct SinkFacts {
    bool done = false;
    bool found = false;
    std::uint32_t index = PA_INVALID_INDEX;
    std::string monitor;
    pa_sample_spec spec{};
};

struct ServerFacts {
    bool done = false;
    std::optional<std::string> default_sink;
};

class PulseStream final : public PlaybackStream {
public:
    PulseStream() = default;
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;
    ~PulseStream() override {
        if (stream_) {
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_set_subscribe_callback(context_, nullptr, nullptr);
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }

    std::expected<void, std::string> open(const std::atomic<bool>& stop) {
        loop_ = pa_mainloop_new();
        if (!loop_) return std::unexpected(std::string("sound server: no main loop"));
        context_ = pa_context_new(pa_mainloop_get_api(loop_), "TAVO Desktop");
        if (!context_) return std::unexpected(std::string("sound server: no context"));
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return context_error("no sound server");
        if (auto ready = wait_for(stop, [this] { return context_settled(); }); !ready) return ready;
        if (pa_context_get_state(context_) != PA_CONTEXT_READY) return context_error("no sound server");

        ServerFacts server;
        if (auto asked = ask(stop, pa_context_get_server_info(context_, &PulseStream::on_server, &server), server.done);
            !asked)
            return asked;
        if (!server.default_sink || server.default_sink->empty())
            return std::unexpected(std::string("no default output device"));
        sink_name_ = *server.default_sink;

        SinkFacts sink;
        if (auto asked = ask(stop, pa_context_get_sink_info_by_name(context_, sink_name_.c_str(), &PulseStream::on_sink, &sink),
                             sink.done);
            !asked)
            return asked;
        if (!sink.found) return std::unexpected(fmt::format("output device {} not found", sink_name_));
        sink_index_ = sink.index;

        if (!pa_sample_spec_valid(&sink.spec)) {
            const pa_sample_format_t f = sink.spec.format;
            const bool known = pa_sample_format_valid(f) != 0;
            return std::unexpected(fmt::format("output format not supported (tag {}, {} bits)",
                                               known ? pa_sample_format_to_string(f) : "invalid",
                                               known ? pa_sample_size_of_format(f) * 8 : 0));
        }
        pa_sample_spec spec = sink.spec;
        switch (spec.format) {
            case PA_SAMPLE_S16LE: format_.format = SampleFormat::I16; format_.bytes_per_sample = 2; break;
            case PA_SAMPLE_S24LE: format_.format = SampleFormat::I24; format_.bytes_per_sample = 3; break;
            case PA_SAMPLE_S32LE: format_.format = SampleFormat::I32; format_.bytes_per_sample = 4; break;
            default:
                // Any other layout is asked for as float; the server converts.
                spec.format = PA_SAMPLE_FLOAT32LE;
                format_.format = SampleFormat::F32;
                format_.bytes_per_sample = 4;
                break;
        }
        format_.channels = spec.channels;
        format_.rate = spec.rate;

        pa_context_set_subscribe_callback(context_, &PulseStream::on_event, this);
        pa_operation_unref(pa_context_subscribe(
            context_, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK), nullptr,
            nullptr));

        stream_ = pa_stream_new(context_, "TAVO Desktop call audio", &spec, nullptr);
        if (!stream_) return context_error("capture stream");
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr);
        attr.maxlength = static_cast<std::uint32_t>(pa_usec_to_bytes(buffer_usec, &spec));
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(fragment_usec, &spec));
        // Without DONT_MOVE a removed sink's stream would be moved to another source (the
        // microphone, which the visit already records).
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(stream_, sink.monitor.c_str(), &attr, flags) < 0) return context_error("capture stream");
        if (auto ready = wait_for(stop, [this] { return stream_settled(); }); !ready) return ready;
        if (pa_stream_get_state(stream_) != PA_STREAM_READY) return context_error("capture stream");
        return {};
    }

    PlaybackFormat format() const override { return format_; }

    std::expected<void, std::string> drain(const std::function<void(const PlaybackPacket&)>& on_packet) override {
        for (int i = 0; i < iterations_per_drain; ++i) {
            const int dispatched = pa_mainloop_iterate(loop_, 0, nullptr);
            if (dispatched < 0) return std::unexpected(std::string("sound server: main loop ended"));
            if (dispatched == 0) break;
        }
        if (lost_) return std::unexpected(*lost_);
        if (pa_context_get_state(context_) != PA_CONTEXT_READY || pa_stream_get_state(stream_) != PA_STREAM_READY)
            return std::unexpected(fmt::format("sound server: {}", pa_strerror(pa_context_errno(context_))));
        for (;;) {
            const std::size_t readable = pa_stream_readable_size(stream_);
            if (readable == static_cast<std::size_t>(-1))
                return std::unexpected(fmt::format("sound server: {}", pa_strerror(pa_context_errno(context_))));
            if (readable == 0) return {};
            const void* data = nullptr;
            std::size_t bytes = 0;
            if (pa_stream_peek(stream_, &data, &bytes) < 0)
                return std::unexpected(fmt::format("sound server: {}", pa_strerror(pa_context_errno(context_))));
            if (bytes == 0) return {};
            on_packet({static_cast<const std::uint8_t*>(data), bytes});
            pa_stream_drop(stream_);
        }
    }

private:
    std::unexpected<std::string> context_error(const char* what) const {
        return std::unexpected(fmt::format("{}: {}", what, pa_strerror(pa_context_errno(context_))));
    }

    bool context_settled() const {
        const pa_context_state_t s = pa_context_get_state(context_);
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    }
    bool stream_settled() const {
        const pa_stream_state_t s = pa_stream_get_state(stream_);
        return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    }

    // Runs the loop in short steps until `done`, the stop flag, or the open's bound.
    template <class Done>
    std::expected<void, std::string> wait_for(const std::atomic<bool>& stop, Done done) {
        const auto until = std::chrono::steady_clock::now() + open_wait;
        while (!done()) {
            if (stop.load()) return std::unexpected(std::string("stopped"));
            if (std::chrono::steady_clock::now() >= until) return std::unexpected(std::string("sound server did not answer"));
            if (pa_mainloop_prepare(loop_, 20'000) < 0 || pa_mainloop_poll(loop_) < 0 || pa_mainloop_dispatch(loop_) < 0)
                return std::unexpected(std::string("sound server: main loop ended"));
        }
        return {};
    }

    std::expected<void, std::string> ask(const std::atomic<bool>& stop, pa_operation* operation, const bool& done) {
        if (!operation) return context_error("sound server");
        auto answered = wait_for(stop, [&] { return done || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); });
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
        if (!answered) return answered;
        if (!done) return context_error("sound server");
        return {};
    }

    static void on_server(pa_context*, const pa_server_info* info, void* user) {
        auto* facts = static_cast<ServerFacts*>(user);
        if (info && info->default_sink_name) facts->default_sink = info->default_sink_name;
        facts->done = true;
    }

    static void on_sink(pa_context*, const pa_sink_info* info, int eol, void* user) {
        auto* facts = static_cast<SinkFacts*>(user);
        if (eol != 0) {
            facts->done = true;
            return;
        }
        if (!info) return;
        facts->found = true;
        facts->index = info->index;
        facts->monitor = info->monitor_source_name ? info->monitor_source_name : "";
        facts->spec = info->sample_spec;
    }

    // The default sink changed or ours went: the capture reopens on the new default's monitor.
    static void on_event(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* user) {
        auto* self = static_cast<PulseStream*>(user);
        const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
        const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
        if (facility == PA_SUBSCRIPTION_EVENT_SINK && kind == PA_SUBSCRIPTION_EVENT_REMOVE && index == self->sink_index_) {
            if (!self->lost_) self->lost_ = "output device removed";
        } else if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
            if (pa_operation* op = pa_context_get_server_info(context, &PulseStream::on_default_check, self))
                pa_operation_unref(op);
        }
    }

    static void on_default_check(pa_context*, const pa_server_info* info, void* user) {
        auto* self = static_cast<PulseStream*>(user);
        const std::string now = info && info->default_sink_name ? info->default_sink_name : "";
        if (now != self->sink_name_ && !self->lost_) self->lost_ = "default output device changed";
    }

    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::string sink_name_;
    std::uint32_t sink_index_ = PA_INVALID_INDEX;
    PlaybackFormat format_;
    std::optional<std::string> lost_;
};

}  // namespace

std::expected<std::unique_ptr<PlaybackStream>, std::string> PulsePlayback::open_playback_capture(
    const std::atomic<bool>& stop) {
    auto stream = std::make_unique<PulseStream>();
    if (auto opened = stream->open(stop); !opened) return std::unexpected(opened.error());
    return stream;
}

PlaybackAudio& X11Desktop::playback_audio() {
    static PulsePlayback playback;
    return playback;
}

}  // namespace platform::x11
