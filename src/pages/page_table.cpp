/*
 * Answers requests for the local pages out of the embedded table. serve_local_request accepts only
 * the local address and decodes its path, serve_page turns the path into candidate keys, and the
 * first key found is decompressed and given a content type. An HTML page also gets its policy,
 * widened by the script hashes, written into its markup, so the policy travels inside the body.
 * The functions keep no state between calls; they depend on the table being sorted by key.
 */
#include "pages/page_table.h"

#include <brotli/decode.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "pages/page_address.h"

namespace tavo {
namespace {

// The size test comes first because the subtraction after it would wrap for a text shorter than
// the suffix.
bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Only the text is lowered, so `word` must be given in lower case. `at` must not lie past the end
// of the text, or the unsigned subtraction wraps.
bool starts_with_nocase(std::string_view text, std::size_t at, std::string_view word) {
    if (text.size() - at < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    return true;
}

// The end (one past '>') of the tag that opens at `at`, quotes in attributes respected.
std::size_t tag_end(std::string_view html, std::size_t at) {
    // Holds the quote character that is open, or 0 outside quotes. In <a title="x>y"> the first
    // '>' is passed over and the second ends the tag; a tag that never closes gives npos.
    char quote = 0;
    for (std::size_t i = at; i < html.size(); ++i) {
        char c = html[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Whether the tag `<name` opens at `at` (and not a longer name such as `<header`).
bool opens_tag(std::string_view html, std::size_t at, std::string_view name) {
    if (!starts_with_nocase(html, at, name)) return false;
    std::size_t next = at + name.size();
    if (next >= html.size()) return false;
    char c = html[next];
    return c == '>' || c == '/' || std::isspace(static_cast<unsigned char>(c));
}

// The result goes between double quotes, so '&' and '"' are the characters to escape. The single
// quotes around policy sources such as 'self' stay as they are.
std::string attribute_text(std::string_view value) {
    std::string out;
    for (char c : value) {
        if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

// One malformed escape rejects the whole text: "a%20b" becomes "a b", while "a%2" and "a%zz" give
// nothing. A '+' is kept as a plus.
std::optional<std::string> percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Checking both digits first also keeps std::stoi from throwing, or from accepting a sign
        // or a space as part of the number.
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

}  // namespace

// The binary search needs the files sorted by key in plain byte order; in an unsorted table an
// existing key could be missed. The pointer refers into the table and owns nothing.
const PageFile* find_page_file(const EmbeddedPages& pages, std::string_view key) {
    auto it = std::lower_bound(pages.files.begin(), pages.files.end(), key,
                               [](const PageFile& file, std::string_view k) { return file.key < k; });
    // lower_bound stops at the first key that is not smaller, which may be a different key, hence
    // the equality test.
    if (it == pages.files.end() || it->key != key) return nullptr;
    return &*it;
}

std::expected<std::string, std::string> decompress_page_file(const PageFile& file) {
    std::string plain(file.plain_size, '\0');
    // Goes in as the room available and comes back as the bytes written. A stream that needs more
    // room fails to decode; one that yields less is caught by the comparison with plain_size.
    std::size_t decoded = plain.size();
    auto result = BrotliDecoderDecompress(file.stored.size(), file.stored.data(), &decoded,
                                          reinterpret_cast<std::uint8_t*>(plain.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.plain_size) {
        return std::unexpected("the embedded file " + std::string(file.key) + " is damaged");
    }
    return plain;
}

std::string_view content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
        {".html", "text/html;charset=utf-8"},
        {".js", "text/javascript;charset=utf-8"},
        {".mjs", "text/javascript;charset=utf-8"},
        {".css", "text/css;charset=utf-8"},
        {".json", "application/json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain;charset=utf-8"},
    }};
    // No extension in the list is the ending of another, so their order does not matter: "/a.mjs"
    // does not end in ".js". The comparison is case-sensitive.
    for (const auto& [extension, type] : types) {
        if (ends_with(key, extension)) return type;
    }
    return "application/octet-stream";
}

std::string script_hash_source(std::string_view script_text) {
    std::string text;
    text.reserve(script_text.size());
    for (std::size_t i = 0; i < script_text.size(); ++i) {
        if (script_text[i] == '\r' && i + 1 < script_text.size() && script_text[i + 1] == '\n') continue;
        text += script_text[i];
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // 32 digest bytes make 44 Base64 characters, and the array has a 45th for the NUL, so its data
    // can be read as a C string below.
    std::array<char, sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)> base64{};
    sodium_bin2base64(base64.data(), base64.size(), digest.data(), digest.size(), sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(base64.data()) + "'";
}

std::string page_policy(std::string_view base_policy, const EmbeddedPages& pages, std::string_view key) {
    // Each source brings its own leading space, so the collected text can be put straight behind
    // the directive's last value.
    std::string sources;
    for (auto source : pages.script_hashes) sources += " " + std::string(source);
    for (const auto& list : pages.page_hashes) {
        if (list.key != key) continue;
        for (auto source : list.sources) sources += " " + std::string(source);
    }
    std::string policy(base_policy);
    constexpr std::string_view directive = "script-src";
    // Walks the directives between semicolons and extends the first "script-src". In "script-src
    // 'self'; img-src *" the semicolon is at 17, and the hashes go in there, before it. A policy
    // without that directive comes back unchanged.
    for (std::size_t start = 0; start < policy.size();) {
        std::size_t end = policy.find(';', start);
        if (end == std::string::npos) end = policy.size();
        std::size_t name = policy.find_first_not_of(' ', start);
        // The name must be followed by a space or by the directive's end, so "script-src-elem" is
        // not taken for "script-src".
        if (name != std::string::npos && policy.compare(name, directive.size(), directive) == 0 &&
            (name + directive.size() == end || policy[name + directive.size()] == ' ')) {
            policy.insert(end, sources);
            return policy;
        }
        start = end + 1;
    }
    return policy;
}

// Browsers apply a policy element only to what comes after it, so it has to stand ahead of the
// page's scripts.
std::string insert_policy_meta(std::string_view html, std::string_view policy) {
    std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + attribute_text(policy) + "\">";
    // The first head tag outside comments; failing that, after the doctype and <html> tag.
    std::size_t after_prologue = 0;
    for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t close = html.find("-->", i + 4);
            if (close == std::string_view::npos) break;
            // Leaves i on the comment's closing '>', and the search goes on behind it. A <head>
            // written inside a comment is therefore never matched.
            i = close + 2;
            continue;
        }
        std::size_t end = tag_end(html, i);
        if (end == std::string_view::npos) break;
        if (opens_tag(html, i, "<head")) {
            return std::string(html.substr(0, end)) + meta + std::string(html.substr(end));
        }
        // Moves the fallback position past this tag: for "<html><body>" the element goes in at 6,
        // between the two. An empty document yields the element alone.
        if (starts_with_nocase(html, i, "<!doctype") || opens_tag(html, i, "<html")) {
            after_prologue = end;
            i = end - 1;
            continue;
        }
        break;  // content before any head: the element goes ahead of it
    }
    return std::string(html.substr(0, after_prologue)) + meta + std::string(html.substr(after_prologue));
}

ServedPage serve_page(const EmbeddedPages& pages, std::string_view base_policy, std::string_view path) {
    std::string name(path);
    if (!name.empty() && name.front() == '/') name.erase(0, 1);
    std::array<std::string, 4> candidates;
    if (name.empty()) {
        candidates = {"/index.html", "", "", ""};
    } else {
        // Tried in this order: "settings" looks for "/settings", "/settings.html",
        // "/settings/index.html" and finally "/index.html", so an unknown name shows the index
        // page, not an error.
        candidates = {"/" + name, "/" + name + ".html", "/" + name + "/index.html", "/index.html"};
    }
    for (const auto& key : candidates) {
        if (key.empty()) continue;
        const PageFile* file = find_page_file(pages, key);
        if (!file) continue;
        ServedPage page;
        page.key = key;
        auto plain = decompress_page_file(*file);
        // A damaged entry ends the search; falling through to a later candidate would hide the
        // damage behind another page.
        if (!plain) {
            page.status = PageStatus::damaged;
            page.error = plain.error();
            return page;
        }
        page.status = PageStatus::served;
        page.content_type = std::string(content_type_for(key));
        page.body = ends_with(key, ".html") ? insert_policy_meta(*plain, page_policy(base_policy, pages, key))
                                            : std::move(*plain);
        return page;
    }
    return ServedPage{};
}

ServedPage serve_local_request(const EmbeddedPages& pages, std::string_view base_policy, std::string_view url) {
    auto address = parse_address(url);
    if (!address || address->scheme != local_page_scheme || address->host != local_page_host ||
        address->has_userinfo || !address->port.empty())
        return ServedPage{};
    // Decoding comes after the address is split, so an escaped '?' or '#' becomes part of the file
    // name and cannot start a query or fragment.
    auto path = percent_decoded(address->path);
    if (!path) return ServedPage{};
    return serve_page(pages, base_policy, *path);
}

}  // namespace tavo
