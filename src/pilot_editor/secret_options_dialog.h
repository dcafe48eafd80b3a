#pragma once

#include <QDialog>

namespace vrk {

// "Secret options" (Form3).
class SecretOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SecretOptionsDialog(QWidget* parent);
};

} // namespace vrk
