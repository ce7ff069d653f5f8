#include "shell/web_app.h"

#include <uriparser/Uri.h>

#include "build_values.h"

namespace tavo {

std::string_view web_app_origin(Environment environment) {
    return environment == Environment::Staging ? build::staging_origin : build::production_origin;
}

bool parses_as_address(std::string_view text) {
    std::string copy(text);
    UriUriA uri;
    const char* error = nullptr;
    if (uriParseSingleUriA(&uri, copy.c_str(), &error) != URI_SUCCESS) return false;
    bool absolute = uri.scheme.first != nullptr && uri.hostText.first != nullptr &&
                    uri.hostText.afterLast != uri.hostText.first;
    uriFreeUriMembersA(&uri);
    return absolute;
}

}  // namespace tavo
