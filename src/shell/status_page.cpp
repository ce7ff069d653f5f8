/*
 * Composes the status page's query from the environment, the target and an optional reason, and
 * has local_page_url put it behind the page name; a query that cannot be composed ends the
 * program.
 */
#include "shell/status_page.h"

#include <uriparser/Uri.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "pages/page_address.h"
#include "settings/settings_json.h"

namespace tavo {
namespace {

// application/x-www-form-urlencoded, pairs in the order given.
std::string form_encoded(const std::vector<std::pair<std::string, std::string>>& pairs) {
    std::vector<UriQueryListA> list(pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The nodes borrow the strings of `pairs` and point at one another, so the vector gets its
        // full size first and never grows.
        list[i].key = pairs[i].first.c_str();
        list[i].value = pairs[i].second.c_str();
        list[i].next = i + 1 < pairs.size() ? &list[i + 1] : nullptr;
    }
    char* text = nullptr;
    // URI_TRUE writes a space as a plus sign: the target "/a b" comes out as "%2Fa+b".
    if (list.empty() || uriComposeQueryMallocExA(&text, list.data(), URI_TRUE, URI_FALSE) != URI_SUCCESS) {
        std::fprintf(stderr, "[tavo-desktop] valid local url\n");
        std::abort();
    }
    std::string out(text);
    std::free(text);
    return out;
}

}  // namespace

std::string status_page_url(Environment environment, std::string_view target,
                            std::optional<std::string_view> reason) {
    std::vector<std::pair<std::string, std::string>> query{
        {"env", std::string(environment_text(environment))},
        {"target", std::string(target)},
    };
    if (reason) query.emplace_back("reason", std::string(*reason));
    return local_page_url("status.html", form_encoded(query));
}

}  // namespace tavo
