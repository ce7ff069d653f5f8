#pragma once
// The dictation kind and the template chosen for it, as the bar sets them.
#include <string>

#include "settings/settings.h"
#include "shell/app.h"

namespace tavo {

// Makes `kind` the dictation kind: saved when it changed, the bar's template becomes the kind's
// current one, the openable report is forgotten and the engine is told. The bar refuses this
// while a dictation records.
void set_dictation_kind(const App& app, DictationKind kind);

// Remembers `id` as the last template of the kind set now; nothing when it is already.
void choose_template(const App& app, const std::string& id);

}  // namespace tavo
