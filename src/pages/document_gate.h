#pragma once
// Which document of a web view may call native code. The page side stamps every call with
// its document's address and a token that the document drew when it was created; native
// code keeps the token and origin of the current document and refuses calls whose stamp
// disagrees, and every call while a navigation of the view is pending (the old document
// can still send then, while the view's address already shows the target).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tavo {

class DocumentGate {
public:
    // Native code is about to navigate the view; set before the navigation is asked for,
    // since the view reports its start only later.
    void native_navigation_started() { native_pending_ = true; }
    // The view reports the start and the end (finished, failed, stopped) of a main-frame load.
    void load_started();
    void load_ended();

    // A new document announced itself (once, when it was created): it becomes the current
    // one, and what was pending has led to it. False when the announcement is unusable (bad
    // token or address); the current document then stays as it was.
    bool document_created(std::string_view token, std::string_view address);

    // Nothing when a call stamped with `token` and `address` comes from the current
    // document and no navigation is pending; else the refusal text.
    std::expected<void, std::string> admit(std::string_view token, std::string_view address) const;

    bool navigation_pending() const { return native_pending_ || loads_ > 0; }
    // "scheme://host[:port]" of the current document; empty before the first one announced itself.
    const std::string& origin() const { return origin_; }
    // Changes with every new document.
    std::uint64_t document_generation() const { return generation_; }

private:
    bool native_pending_ = false;
    int loads_ = 0;
    std::string token_;
    std::string origin_;
    std::uint64_t generation_ = 0;
};

// A document token: 32 to 128 characters of [0-9A-Za-z_-].
bool valid_document_token(std::string_view token);

}  // namespace tavo
