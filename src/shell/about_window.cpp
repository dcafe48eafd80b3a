/*
 * Shows a text from the Qt resources in a read-only box, with an icon and a button that ends the
 * dialog. The widgets are placed by hand in pixels, without a layout, so a change to the window's
 * size means moving them too.
 */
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

    m_text = new QTextEdit(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setAccessibleName(QStringLiteral("About the tournament editor"));
    m_text->setReadOnly(true);
    m_text->setAcceptRichText(false);
    // The bytes are read as UTF-8 and set as plain text, so anything that looks like markup shows
    // as it stands.
    m_text->setPlainText(QString::fromUtf8(about.readAll()));
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setGeometry(65, 55, 351, 231);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setAccessibleName(QStringLiteral("Program icon"));
    icon->setPixmap(QPixmap(QStringLiteral(":/vrk/icon32.png")));
    icon->setGeometry(465, 15, 32, 32);

    m_return = new QPushButton(QStringLiteral("return"), this);
    m_return->setObjectName(QStringLiteral("Command1"));
    m_return->setGeometry(90, 315, 311, 26);
    m_return->setDefault(true);
    connect(m_return, &QPushButton::clicked, this, &AboutWindow::close_window);
    m_return->setFocus();
}

void AboutWindow::close_window()
{
    // accept() emits finished(), which the constructor ties to deleteLater(), so no pointer to the
    // window may be kept past this.
    accept();
}

} // namespace vrk
