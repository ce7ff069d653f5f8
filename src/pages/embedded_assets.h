#pragma once
// What the build step embeds into the program (the source is generated from ui/ and the
// page engine bundle; see cmake/Embed.cmake).
#include <span>
#include <string_view>

#include "pages/page_table.h"

namespace tavo::embedded {

// The local pages: brotli-compressed files by key, with their script hash sources.
EmbeddedPages embedded_pages();
// The page engine bundle, as plain text, evaluated in the main window's service pages.
std::string_view engine_bundle_text();
// The tray picture's bytes uncompressed (the same file as "/tray-win.png" of the table).
std::span<const unsigned char> tray_picture_png();

}  // namespace tavo::embedded
