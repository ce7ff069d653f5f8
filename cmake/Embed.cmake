# The local pages and the page engine bundle, compiled into the program: every page file
# (.html .js .css .svg .png) of ui/ and of generated/ui in the build folder (pages written at
# configure time from build values), each brotli-compressed with the script hash sources
# beside them, plus the engine bundle as plain text. A file added to either folder joins the
# table at the next build.
set(TAVO_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(TAVO_GENERATED_UI_DIR ${CMAKE_BINARY_DIR}/generated/ui)
set(TAVO_EMBEDDED_PAGES_SOURCE ${CMAKE_BINARY_DIR}/generated/embedded_pages.cpp)

# Scripts that carry build values (the service domain, the web-app origins): each
# ui/templates/NAME.in becomes generated/ui/NAME with its @TAVO_...@ values filled in, so the
# values are part of the text that is hashed and never come from a page's address.
file(GLOB TAVO_UI_TEMPLATES CONFIGURE_DEPENDS ${TAVO_UI_DIR}/templates/*.in)
foreach(template ${TAVO_UI_TEMPLATES})
    get_filename_component(template_name ${template} NAME_WLE)
    configure_file(${template} ${TAVO_GENERATED_UI_DIR}/${template_name} @ONLY)
endforeach()

set(TAVO_UI_FILES)
set(TAVO_GENERATED_UI_FILES)
foreach(kind html js css svg png)
    file(GLOB _found CONFIGURE_DEPENDS ${TAVO_UI_DIR}/*.${kind})
    list(APPEND TAVO_UI_FILES ${_found})
    file(GLOB _found CONFIGURE_DEPENDS ${TAVO_GENERATED_UI_DIR}/*.${kind})
    list(APPEND TAVO_GENERATED_UI_FILES ${_found})
endforeach()

add_custom_command(OUTPUT ${TAVO_EMBEDDED_PAGES_SOURCE}
    COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/cmake/embed_pages.mjs
        --out ${TAVO_EMBEDDED_PAGES_SOURCE}
        --pages ${TAVO_UI_DIR} --pages ${TAVO_GENERATED_UI_DIR}
        --engine ${TAVO_ENGINE_BUNDLE}
        --tray tray-win.png
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/embed_pages.mjs ${TAVO_UI_FILES} ${TAVO_GENERATED_UI_FILES}
        ${TAVO_ENGINE_BUNDLE}
    COMMENT "Embedding the local pages and the page engine"
    VERBATIM)
target_sources(tavo_core PRIVATE ${TAVO_EMBEDDED_PAGES_SOURCE})
