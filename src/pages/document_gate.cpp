#include "pages/document_gate.h"

#include <algorithm>

#include "pages/page_address.h"

namespace tavo {
namespace {

std::string origin_text(std::string_view address) {
    auto parsed = parse_address(address);
    return parsed ? origin_of(*parsed) : std::string();
}

}  // namespace

bool valid_document_token(std::string_view token) {
    return token.size() >= 32 && token.size() <= 128 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
           });
}

void DocumentGate::load_started() {
    native_pending_ = false;  // the view has taken the native navigation over
    ++loads_;
}

void DocumentGate::load_ended() {
    if (loads_ > 0) --loads_;
}

bool DocumentGate::document_created(std::string_view token, std::string_view address) {
    std::string origin = origin_text(address);
    if (!valid_document_token(token) || origin.empty()) return false;
    token_ = std::string(token);
    origin_ = std::move(origin);
    native_pending_ = false;
    loads_ = 0;
    ++generation_;
    return true;
}

std::expected<void, std::string> DocumentGate::admit(std::string_view token, std::string_view address) const {
    if (navigation_pending()) return std::unexpected(std::string("the call came while the page was being replaced"));
    // Same-document address changes (history, fragments) keep the origin; a call from any
    // other document, or from one that changed its origin, is not the current page's.
    if (token_.empty() || token != token_ || origin_text(address) != origin_)
        return std::unexpected(std::string("the call came from a page that is no longer shown"));
    return {};
}

}  // namespace tavo
