#pragma once

#include <QDialog>
#include <QKeyEvent>

namespace vrk {

// A dialog that holds the tournament's data. It has no Cancel: every change is in effect at
// once, so Escape must not end it and throw the values away; its buttons and its close box do.
class DataDialog : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

} // namespace vrk
