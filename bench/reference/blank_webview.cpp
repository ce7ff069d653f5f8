// Reference for the start-up benchmark: the least a Qt WebEngine program does to show a
// web view window — open one blank view and quit once it has loaded.
#include <QApplication>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWebEngineView view;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) {
        std::fprintf(stderr, "blank view loaded\n");
        QTimer::singleShot(0, &app, [] { QApplication::quit(); });
    });
    view.resize(800, 600);
    view.setUrl(QUrl("about:blank"));
    view.show();
    return app.exec();
}
