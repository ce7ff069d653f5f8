# The page engine bundle, built with the engine package's own build script into this build
# folder, with the web-app and API origins of this build compiled in (the engine never takes
# them from the page).
find_program(NODE_EXECUTABLE node REQUIRED)
set(TAVO_ENGINE_DIR ${CMAKE_SOURCE_DIR}/engine)
file(GLOB_RECURSE TAVO_ENGINE_INPUTS CONFIGURE_DEPENDS ${TAVO_ENGINE_DIR}/src/*.ts)
list(APPEND TAVO_ENGINE_INPUTS ${TAVO_ENGINE_DIR}/build.mjs ${TAVO_ENGINE_DIR}/tsconfig.json
    ${TAVO_ENGINE_DIR}/package-lock.json)
set(TAVO_ENGINE_OUT_DIR ${CMAKE_BINARY_DIR}/generated/engine)
set(TAVO_ENGINE_BUNDLE ${TAVO_ENGINE_OUT_DIR}/engine.js)
if(EXISTS ${TAVO_ENGINE_DIR}/build.mjs)
    add_custom_command(OUTPUT ${TAVO_ENGINE_BUNDLE}
        COMMAND ${NODE_EXECUTABLE} ${TAVO_ENGINE_DIR}/build.mjs
            --out-dir ${TAVO_ENGINE_OUT_DIR}
            --production-origin ${TAVO_PRODUCTION_ORIGIN}
            --staging-origin ${TAVO_STAGING_ORIGIN}
            --production-api-origin ${TAVO_PRODUCTION_API_ORIGIN}
            --staging-api-origin ${TAVO_STAGING_API_ORIGIN}
        DEPENDS ${TAVO_ENGINE_INPUTS}
        WORKING_DIRECTORY ${TAVO_ENGINE_DIR}
        COMMENT "Bundling the page engine"
        VERBATIM)
    add_custom_target(tavo_engine DEPENDS ${TAVO_ENGINE_BUNDLE})
else()
    add_custom_target(tavo_engine)
endif()
