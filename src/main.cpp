// Program entry: the real framework (Qt) and desktop (X11) handed to the application.
#include "platform/qt/qt_launcher.h"
#include "shell/app_main.h"

int main(int argc, char** argv) {
    platform::qt::QtLauncher launcher;
    return tavo::app_main(argc, argv, launcher);
}
