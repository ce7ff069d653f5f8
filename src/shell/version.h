#pragma once

namespace tavo {

// The application's version; defined in the one generated source of the build.
const char* app_version();

}  // namespace tavo
