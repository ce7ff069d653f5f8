#pragma once

namespace tavo {

// Builds the application context (configuration, permission table, embedded pages) once.
void build_app_context();

}  // namespace tavo
