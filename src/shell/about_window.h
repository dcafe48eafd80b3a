#pragma once

#include <QDialog>

class QPushButton;
class QTextEdit;

namespace vrk {

// The "About the VRK tournament editor" window. It goes as soon as it is closed.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent);

    QTextEdit* text() const { return m_text; }

public Q_SLOTS:
    void close_window(); // return

private:
    QTextEdit* m_text = nullptr;
    QPushButton* m_return = nullptr;
};

} // namespace vrk
