#include "main_window.h"
#include "ui/qt_desktop.h"
#include "splash_window.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vrk-editor"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(VRK_VERSION_MAJOR)
                                            .arg(VRK_VERSION_MINOR)
                                            .arg(VRK_VERSION_PATCH));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vrk/icon32.png")));

    vrk::QtDesktop desktop;
    std::unique_ptr<vrk::MainWindow> main_window;

    vrk::SplashWindow splash;
    QObject::connect(&splash, &vrk::SplashWindow::hand_over_requested, &app, [&] {
        main_window = std::make_unique<vrk::MainWindow>(desktop);
        main_window->show();
    });
    splash.show();
    return app.exec();
}
