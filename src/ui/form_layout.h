#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace vrk {

// The pilot windows are drawn in twips, 15 to a pixel at 96 dots per inch.
constexpr int twips(int value)
{
    return value / 15;
}
constexpr QRect twips_rect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}

// A fixed-size dialog with a close box and neither minimise nor maximise button.
void make_fixed_dialog(QWidget& window, QSize size);

// A label, for `buddy` if there is one: its caption is then the field's name for screen readers
// too.
QLabel* add_label(QWidget* parent, const QString& text, QWidget* buddy = nullptr);

// A push button named `object_name`, at `place` unless the window arranges it later.
QPushButton* add_button(QWidget* parent, const QString& object_name, const QString& caption,
                        QRect place = {});

// A single-line box for one field. The fields have no length limit: a longer text from a file
// must not be cut short without a word.
QLineEdit* add_text_box(QWidget* parent, const QString& object_name, const QString& text = {});

// An editable drop-down list whose value is whatever text it shows: nothing is completed or
// added to the list behind the user's back, so a typed name stays exactly as typed.
QComboBox* add_editable_list(QWidget* parent, const QString& object_name,
                             const QStringList& entries, const QString& text);

// Check boxes hold 0 (clear), 1 (set) or 2 (grayed). Only a file brings the grayed state; a click
// on such a box makes it an ordinary two-state box again.
QCheckBox* add_flag_box(QWidget* parent, const QString& object_name, const QString& text);
void set_flag(QCheckBox& box, qint16 value);
qint16 flag_of(const QCheckBox& box);

// Puts a rule's replacement into a box. The replacement is itself a change of the text, so the
// box's rule runs once more on it and finds nothing to do; the cursor ends after the new text.
void replace_text(QLineEdit& box, const std::optional<QString>& replacement);

// True when every label, check box and button text inside `window` is shown whole within its
// widget, and every child lies within its parent.
bool texts_fit(const QWidget& window);

// Places a window's contents with its font, and with smaller ones while `arrange` says the texts
// do not fit the fixed places; stops at a size still readable.
void fit_font(QWidget& window, const std::function<bool()>& arrange);

} // namespace vrk
