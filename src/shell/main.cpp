#include "start_up.h"
#include "ui/qt_desktop.h"
#include "ui/qt_settings.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    vrk::CommandLine command_line;
    {
        // Answered before there is any window system: --help works without a display.
        QCoreApplication probe(argc, argv);
        vrk::set_application_names();
        command_line = vrk::read_command_line(QCoreApplication::arguments());
    }
    if (command_line.exit_status) {
        std::fputs(command_line.output.toLocal8Bit().constData(), stdout);
        std::fputs(command_line.errors.toLocal8Bit().constData(), stderr);
        return *command_line.exit_status;
    }

    QApplication app(argc, argv);
    vrk::set_application_names();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vrk/icon32.png")));

    vrk::QtDesktop desktop;
    vrk::QtSettings settings;
    desktop.keep_folders_in(&settings);
    vrk::StartUp start_up(desktop, settings, command_line.files);
    start_up.start();
    return app.exec();
}
