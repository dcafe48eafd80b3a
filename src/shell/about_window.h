#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace vrk {

// "About the VRK tournament editor" (Form6). It goes as soon as it is closed.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent);

    QTextEdit* text() const { return Text1; }

public Q_SLOTS:
    void close_window(); // return

private:
    QTextEdit* Text1 = nullptr;
    QPushButton* Command1 = nullptr;
};

} // namespace vrk
