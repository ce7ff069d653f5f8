# The two ports' real implementations. Only these targets (and src/main.cpp) see Qt,
# X11, AT-SPI or PulseAudio headers.
set(CMAKE_AUTOMOC ON)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets WebEngineCore WebEngineWidgets WebChannel Network)
pkg_check_modules(X11LIBS REQUIRED IMPORTED_TARGET x11 x11-xcb xtst xi xcomposite xfixes xcb xcb-xtest xcb-xinput xcb-composite xcb-damage xcb-xkb xcb-res xkbcommon xkbcommon-x11 libjpeg libpng)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2 glib-2.0 gio-2.0)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)

file(GLOB TAVO_QT_SOURCES CONFIGURE_DEPENDS src/platform/qt/*.cpp src/platform/qt/*.h)
add_library(tavo_platform_qt STATIC ${TAVO_QT_SOURCES})
target_compile_options(tavo_platform_qt PRIVATE ${TAVO_WARNINGS})
target_link_libraries(tavo_platform_qt PUBLIC tavo_core Qt6::Widgets Qt6::WebEngineWidgets
    Qt6::WebChannel Qt6::Network)

file(GLOB TAVO_X11_SOURCES CONFIGURE_DEPENDS src/platform/x11/*.cpp src/platform/x11/*.h)
add_library(tavo_platform_x11 STATIC ${TAVO_X11_SOURCES})
target_compile_options(tavo_platform_x11 PRIVATE ${TAVO_WARNINGS})
target_link_libraries(tavo_platform_x11 PUBLIC tavo_core PkgConfig::X11LIBS PkgConfig::ATSPI PkgConfig::PULSE)
# Programs export the accessibility service's hand-over of application connections, so that
# libatspi calls it in place of its own (see atspi_service.cpp).
target_link_options(tavo_platform_x11 INTERFACE "LINKER:--export-dynamic-symbol=atspi_dbus_connection_setup_with_g_main")
target_link_libraries(tavo_platform_x11 PUBLIC ${CMAKE_DL_LIBS})
set(CMAKE_AUTOMOC OFF)
