#include "process/ending_signals.h"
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
    if (const std::optional<QString> missing = vrk::missing_display(command_line)) {
        std::fputs(missing->toLocal8Bit().constData(), stderr);
        return 1;
    }

    QApplication app(argc, argv);
    vrk::set_application_names();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vrk/icon32.png")));

    // SIGINT, SIGTERM and SIGHUP end the editor in order: its windows go first, and with them
    // the tools they run (each with its whole process group); then the signal ends it.
    vrk::EndingSignals ending;
    int status = 0;
    {
        vrk::QtDesktop desktop;
        vrk::QtSettings settings;
        desktop.keep_folders_in(&settings);
        vrk::StartUp start_up(desktop, settings, command_line.files);
        QObject::connect(&ending, &vrk::EndingSignals::caught, &app,
                         [&start_up](int signal) { start_up.end_by_signal(signal); });
        start_up.start();
        status = app.exec();
    }
    if (const int signal = ending.take(); signal != 0)
        vrk::end_by_signal(signal);
    return status;
}
