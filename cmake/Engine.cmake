# The page engine bundle, built with the engine package's own build script.
find_program(NODE_EXECUTABLE node REQUIRED)
set(TAVO_ENGINE_DIR ${CMAKE_SOURCE_DIR}/engine)
file(GLOB_RECURSE TAVO_ENGINE_INPUTS CONFIGURE_DEPENDS ${TAVO_ENGINE_DIR}/src/*.ts ${TAVO_ENGINE_DIR}/build.mjs)
set(TAVO_ENGINE_BUNDLE ${TAVO_ENGINE_DIR}/dist/engine.js)
if(EXISTS ${TAVO_ENGINE_DIR}/build.mjs)
    add_custom_command(OUTPUT ${TAVO_ENGINE_BUNDLE}
        COMMAND ${NODE_EXECUTABLE} ${TAVO_ENGINE_DIR}/build.mjs
        DEPENDS ${TAVO_ENGINE_INPUTS}
        WORKING_DIRECTORY ${TAVO_ENGINE_DIR}
        COMMENT "Bundling the page engine")
    add_custom_target(tavo_engine DEPENDS ${TAVO_ENGINE_BUNDLE})
else()
    add_custom_target(tavo_engine)
endif()
