#pragma once
#include "settings/settings.h"

namespace tavo {

// The record in normal form: numbers brought into range, blank dictation and EMR hotkeys
// back to their defaults, unknown language codes and EMR product keys replaced. Every
// stored record is in this form. The open and paste hotkeys are left alone, even when
// blank: their registration reports them.
Settings normalize_settings(Settings settings);

}  // namespace tavo
