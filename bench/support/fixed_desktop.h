#pragma once

#include "ui/desktop.h"

#include <QProcess>

#include <memory>

namespace vrk::bench {

// A desktop for benchmarks of whole windows: every file dialog answers with one path, a
// question about unsaved changes with Discard (the list emptied between two Loads is such a
// change), and no program is started. Any other message stops the benchmark.
class FixedDesktop final : public Desktop {
public:
    explicit FixedDesktop(QString path) : m_path(std::move(path)) {}
    QMessageBox::StandardButton show_message(QWidget*, const MessageRequest& request) override
    {
        if (request.buttons.testFlag(QMessageBox::Discard))
            return QMessageBox::Discard;
        qFatal("unexpected message: %s", qPrintable(request.text));
    }
    Result<std::unique_ptr<QProcess>> start_program(const ProgramLaunch&) override
    {
        return Status::failure(QStringLiteral("no programs are started here"));
    }

protected:
    std::optional<QString> run_file_dialog(QWidget*, const FileDialog&, FileDialogMode) override
    {
        return m_path;
    }

private:
    QString m_path;
};

} // namespace vrk::bench
