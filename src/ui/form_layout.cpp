/*
 * Creates the controls of fixed-layout windows and checks that their texts fit. The add functions
 * return controls owned by the given parent; set_flag() and flag_of() translate between stored
 * numbers and check states. fit_font() knows nothing of the layout: it sets a font, lets the
 * caller's `arrange` place the contents and judge them, and tries a smaller one on false;
 * texts_fit() can supply that judgement.
 */
#include "form_layout.h"

#include "ui/modal.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <limits>

namespace vrk {

void make_fixed_dialog(QWidget& window, QSize size)
{
    // Changing the flags hides a window that is already visible, so this belongs before the first
    // show().
    window.setWindowFlags(fixed_dialog_flags | Qt::MSWindowsFixedSizeDialogHint);
    window.setFixedSize(size);
}

QLabel* add_label(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    if (buddy) {
        label->setBuddy(buddy);
        if (buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(text);
    }
    return label;
}

QPushButton* add_button(QWidget* parent, const QString& object_name, const QString& caption,
                        QRect place)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(object_name);
    if (place.isValid())
        button->setGeometry(place);
    return button;
}

QLineEdit* add_text_box(QWidget* parent, const QString& object_name, const QString& text)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(object_name);
    // Set before the text, because QLineEdit cuts a text to its current limit, 32767 characters by
    // default.
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setText(text);
    return box;
}

QComboBox* add_editable_list(QWidget* parent, const QString& object_name,
                             const QStringList& entries, const QString& text)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(object_name);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setCompleter(nullptr);
    list->lineEdit()->setMaxLength(std::numeric_limits<int>::max());
    list->addItems(entries);
    // Adding entries to an empty list selects the first one. Dropping that selection also clears
    // the edit text, so it has to come before setEditText().
    list->setCurrentIndex(-1);
    list->setEditText(text);
    return list;
}

QCheckBox* add_flag_box(QWidget* parent, const QString& object_name, const QString& text)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(object_name);
    // clicked() comes from the user and not from setCheckState(), so set_flag() can show the
    // grayed state without this handler ending it.
    QObject::connect(box, &QCheckBox::clicked, box, [box] {
        if (box->isTristate())
            box->setTristate(false);
    });
    return box;
}

void set_flag(QCheckBox& box, qint16 value)
{
    // setCheckState() turns the third state on by itself for PartiallyChecked; the other values
    // have to turn it off explicitly.
    if (value == 2) {
        box.setCheckState(Qt::PartiallyChecked);
        return;
    }
    box.setTristate(false);
    // A value other than 0, 1 and 2 shows as clear, so flag_of() then returns 0 and not the
    // original number.
    box.setCheckState(value == 1 ? Qt::Checked : Qt::Unchecked);
}

qint16 flag_of(const QCheckBox& box)
{
    switch (box.checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    case Qt::Unchecked:
        break;
    }
    return 0;
}

void replace_text(QLineEdit& box, const std::optional<QString>& replacement)
{
    if (!replacement)
        return;
    box.setText(*replacement);
    box.setCursorPosition(static_cast<int>(box.text().size()));
}

namespace {

// Room a button's frame takes from its caption.
constexpr int button_margin = 4;

bool text_fits(const QWidget& widget)
{
    if (const auto* button = qobject_cast<const QPushButton*>(&widget))
        return button->fontMetrics().horizontalAdvance(button->text()) + button_margin <=
               button->width();
    if (qobject_cast<const QLabel*>(&widget) || qobject_cast<const QCheckBox*>(&widget)) {
        const QSize wanted = widget.sizeHint();
        return wanted.width() <= widget.width() && wanted.height() <= widget.height();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        return group->fontMetrics().horizontalAdvance(group->title()) + 2 * button_margin <=
               group->width();
    // Other controls, such as text boxes and lists, count as fitting whatever they hold;
    // texts_fit() still checks that they lie within their parent.
    return true;
}

} // namespace

bool texts_fit(const QWidget& window)
{
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    for (const QWidget* child : children) {
        // Parts of compound controls (a list's popup, the arrows of a spin control) place
        // themselves.
        const bool placed_by_form =
            qobject_cast<const QLabel*>(child) || qobject_cast<const QAbstractButton*>(child) ||
            qobject_cast<const QGroupBox*>(child) || qobject_cast<const QLineEdit*>(child) ||
            qobject_cast<const QComboBox*>(child) || qobject_cast<const QFrame*>(child) ||
            qobject_cast<const QAbstractSlider*>(child);
        // isHidden() is false for a child that merely waits for its window to be shown, so the
        // check also works before the window appears.
        if (!placed_by_form || child->window() != &window || child->isHidden() ||
            qobject_cast<const QToolButton*>(child) || child->parentWidget()->inherits("QComboBox"))
            continue;
        if (!text_fits(*child))
            return false;
        const QWidget* parent = child->parentWidget();
        if (parent && !parent->rect().contains(child->geometry()))
            return false;
    }
    return true;
}

void fit_font(QWidget& window, const std::function<bool()>& arrange)
{
    // Below this the texts get hard to read; better clipped than unreadable.
    constexpr qreal smallest_points = 6.5;
    QFont font = window.font();
    for (;;) {
        window.setFont(font);
        if (arrange())
            return;
        // A font is sized either in points or in pixels, and pointSizeF() is -1 for the latter, so
        // each unit has its own step and lower limit.
        if (font.pointSizeF() > 0) {
            // Tested before shrinking: from 8 points the tries are 8, 7.5, 7 and 6.5, then 6 would
            // be too small. The window keeps the last font tried, with its contents arranged for
            // it.
            if (font.pointSizeF() - 0.5 < smallest_points)
                return;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        } else {
            if (font.pixelSize() - 1 < 9)
                return;
            font.setPixelSize(font.pixelSize() - 1);
        }
    }
}

} // namespace vrk
