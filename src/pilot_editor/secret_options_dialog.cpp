#include "secret_options_dialog.h"

namespace vrk {

SecretOptionsDialog::SecretOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Secret options"));
}

} // namespace vrk
