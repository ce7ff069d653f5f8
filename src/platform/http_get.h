#pragma once
// One HTTPS GET as the updater needs it: a whole-request deadline (a server that trickles
// bytes never trips an idle timeout), a cap on the body that is enforced both from the
// announced length and while reading, and the system's proxy settings.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

struct HttpRequest {
    std::string url;                        // https only; anything else is refused
    std::string accept;                     // the Accept header; empty: none
    std::size_t max_bytes = 64 * 1024;      // a longer body fails the request
    std::chrono::milliseconds deadline{60'000};  // for the whole request, body included
    const std::atomic<bool>* cancel = nullptr;   // set: the request is abandoned soon after
};

struct HttpResponse {
    int status = 0;     // the HTTP status code
    std::string body;   // the whole body, at most max_bytes
};

}  // namespace platform
