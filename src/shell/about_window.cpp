#include "about_window.h"

#include "ui/modal.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace vrk {

AboutWindow::AboutWindow(QWidget* parent) : QDialog(parent, fixed_dialog_flags)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("About the VRK tournament editor"));
    setFixedSize(527, 348);
    // Every opening builds the window afresh, with the text scrolled to the top.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    QFile about(QStringLiteral(":/vrk/about.txt"));
    about.open(QIODevice::ReadOnly);

    Text1 = new QTextEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setAccessibleName(QStringLiteral("About the tournament editor"));
    Text1->setReadOnly(true);
    Text1->setAcceptRichText(false);
    Text1->setPlainText(QString::fromUtf8(about.readAll()));
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Text1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Text1->setGeometry(65, 55, 351, 231);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setAccessibleName(QStringLiteral("Program icon"));
    icon->setPixmap(QPixmap(QStringLiteral(":/vrk/icon32.png")));
    icon->setGeometry(465, 15, 32, 32);

    Command1 = new QPushButton(QStringLiteral("return"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(90, 315, 311, 26);
    Command1->setDefault(true);
    connect(Command1, &QPushButton::clicked, this, &AboutWindow::close_window);
    Command1->setFocus();
}

void AboutWindow::close_window()
{
    accept();
}

} // namespace vrk
