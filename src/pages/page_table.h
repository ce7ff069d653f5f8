#pragma once
// The embedded page table: the local pages, scripts, styles and pictures that the program
// carries inside itself, served at the local page address. Nothing is read from disk.
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavo {

// One file: key "/" + file name, its brotli stream and its size before compression.
struct PageFile {
    std::string_view key;
    std::span<const unsigned char> stored;
    std::size_t plain_size = 0;
};

// The further hash sources of one HTML page's policy (empty: no page has an inline script).
struct PageHashList {
    std::string_view key;
    std::span<const std::string_view> sources;
};

// Files sorted by key; one hash source per script, one list per HTML page.
struct EmbeddedPages {
    std::span<const PageFile> files;
    std::span<const std::string_view> script_hashes;
    std::span<const PageHashList> page_hashes;
};

// The file stored under `key` exactly, or nothing.
const PageFile* find_page_file(const EmbeddedPages& pages, std::string_view key);

// The file's plain bytes; the error says which file did not decompress.
std::expected<std::string, std::string> decompress_page_file(const PageFile& file);

// The content type sent with a file, by the extension of its key.
std::string_view content_type_for(std::string_view key);

// The hash source of a script as the page policy lists it: "'sha256-" + Base64 of the
// SHA-256 of the text with every CR LF turned into LF + "'".
std::string script_hash_source(std::string_view script_text);

// The page policy of one HTML page: the application's policy with the script hashes and
// the page's own list added to its "script-src" directive.
std::string page_policy(std::string_view base_policy, const EmbeddedPages& pages, std::string_view key);

// `html` with `<meta http-equiv="Content-Security-Policy" content="…">` as the first child
// of its head (a document without a head gets the element before its content).
std::string insert_policy_meta(std::string_view html, std::string_view policy);

enum class PageStatus { served, not_found, damaged };

struct ServedPage {
    PageStatus status = PageStatus::not_found;
    std::string key;           // the table entry that answered
    std::string content_type;
    std::string body;          // plain bytes; an HTML page carries its policy element
    std::string error;         // why a damaged entry could not be served
};

// What a request for `path` (the address's path, percent-decoded, without query or
// fragment) is served: the file "/" + name, else the name with ".html", else the name +
// "/index.html", else "index.html"; an empty name is "index.html". Not found when none of
// these exists; damaged when the stored bytes do not decompress.
ServedPage serve_page(const EmbeddedPages& pages, std::string_view base_policy, std::string_view path);

// A request for `url`: not found unless its scheme and host are exactly the local page
// address's; the query and fragment play no part; the path is percent-decoded.
ServedPage serve_local_request(const EmbeddedPages& pages, std::string_view base_policy, std::string_view url);

}  // namespace tavo
