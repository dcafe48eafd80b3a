/*
 * Lays out the tournament's property fields and keeps them in step with the document. A table ties
 * each single-line field of the project file to its control and place, and the two build functions
 * walk the fields in file order to fill m_text. An edit sends all the fields to the document, and
 * a change of the document refills them; a comparison and the m_showing flag keep the two
 * directions from chasing each other. Separately, typing in the description is held to a maximum
 * length, counted as the text is stored.
 */
#include "tournament_properties_dialog.h"

#include "document/tournament_document.h"
#include "files/item_file.h"
#include "files/tournament_project_file.h"
#include "ui/form_layout.h"
#include "ui/modal.h"
#include "ui/picture_fold.h"
#include "ui/picture_preview.h"

#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace vrk {
namespace {

// Where the dialog shows each single-line field of the project file.
enum class Frame { Properties, Description };
// One row of the table below. `member` is the key by which place_of() finds it, and `place` is in
// the coordinates of the frame, not of the dialog.
struct FieldPlace {
    QString TournamentProperties::*member;
    const char* control;
    Frame frame;
    QRect place;
};

// A narrow field ends at 125 + 171 = 296 and leaves room for a Browse button at 305. A wide one
// ends at 125 + 301 = 426, level with that button's right edge.
constexpr QSize narrow{171, 21};
constexpr QSize wide{301, 26};
constexpr int field_left = 125;
constexpr QRect properties_row(int top, QSize size)
{
    return {QPoint(field_left, top), size};
}
constexpr QRect description_row(int top)
{
    return {75, top, 146, 21};
}

// The order of the rows is free, since they are found by member. Text17 is not here: it is the
// description, a box of several lines made in build_description_frame().
constexpr FieldPlace field_places[] = {
    {&TournamentProperties::tournament_pic, "Text1", Frame::Properties, properties_row(35, narrow)},
    {&TournamentProperties::tournament_end, "Text2", Frame::Properties, properties_row(65, narrow)},
    {&TournamentProperties::registration_fee, "Text3", Frame::Properties,
     properties_row(95, narrow)},
    {&TournamentProperties::assumed_initial_value, "Text4", Frame::Properties,
     properties_row(125, narrow)},
    {&TournamentProperties::winnings_multiplier, "Text5", Frame::Properties,
     properties_row(155, narrow)},
    {&TournamentProperties::all_page_1, "Text6", Frame::Properties, properties_row(185, wide)},
    {&TournamentProperties::all_page_2, "Text7", Frame::Properties, properties_row(215, wide)},
    {&TournamentProperties::all_page_3, "Text8", Frame::Properties, properties_row(245, wide)},
    {&TournamentProperties::all_page_4, "Text9", Frame::Properties, properties_row(275, wide)},
    {&TournamentProperties::all_page_5, "Text10", Frame::Properties, properties_row(305, wide)},
    {&TournamentProperties::all_page_6, "Text11", Frame::Properties, properties_row(335, wide)},
    {&TournamentProperties::all_page_7, "Text12", Frame::Properties, properties_row(365, wide)},
    {&TournamentProperties::description_width, "Text13", Frame::Description, description_row(25)},
    {&TournamentProperties::description_vmove, "Text14", Frame::Description, description_row(50)},
    {&TournamentProperties::description_size, "Text15", Frame::Description, description_row(75)},
    {&TournamentProperties::description_color, "Text16", Frame::Description, description_row(100)},
    {&TournamentProperties::tournament_name, "Text18", Frame::Properties,
     properties_row(395, wide)},
};
// Catches a missing or surplus row when compiling. It cannot see one field entered twice in place
// of another; place_of() finds that at run time.
static_assert(std::size(field_places) == project_file::single_line_fields);

// The place of the project file's field `index`; a field without a place, or with two, stops
// the program at the first opening, naming the field.
const FieldPlace& place_of(int index)
{
    // The search goes on after a match, as only a full pass can show a second place.
    const FieldPlace* found = nullptr;
    for (const FieldPlace& place : field_places) {
        if (place.member != project_file::single_line(index).member)
            continue;
        if (found)
            qFatal("The tournament field \"%s\" has two places",
                   project_file::single_line(index).label);
        found = &place;
    }
    if (!found)
        qFatal("The tournament field \"%s\" has no place", project_file::single_line(index).label);
    // The table is static, so the reference stays valid for the whole run.
    return *found;
}

constexpr int label_left = 8;

// Used both to convert the text and to count its stored length, so that the two agree on what a
// line break is.
bool is_line_break(QChar c)
{
    return c == QChar::ParagraphSeparator || c == QChar::LineSeparator;
}

// The widget holds line breaks as paragraph (or, after Shift+Enter, line) separators; the
// properties hold them as CR LF.
QString to_stored_text(const QString& raw)
{
    QString stored;
    // Only a guess at the room for the added characters, one in 16; the string grows further if
    // there are more breaks.
    stored.reserve(raw.size() + raw.size() / 16);
    for (QChar c : raw) {
        if (is_line_break(c))
            stored += QStringLiteral("\r\n");
        else
            stored += c;
    }
    return stored;
}

QString to_widget_text(QString stored)
{
    // CR LF has to go first: if the lone CRs were replaced before it, "a\r\nb" would become
    // "a\n\nb", with an empty line too many.
    stored.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // A lone CR or LF is a line break as well; it comes back as CR LF.
    stored.replace(u'\r', u'\n');
    return stored;
}

// A field with its label: a long label takes two lines rather than being cut off.
QLineEdit* add_field(QWidget* parent, int index, const FieldPlace& row, QRect label_place)
{
    QLineEdit* field = add_text_box(parent, QString::fromLatin1(row.control));
    field->setGeometry(row.place);
    QLabel* label = add_label(parent, project_file::field_label(index), field);
    label->setGeometry(label_place);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return field;
}

} // namespace

TournamentPropertiesDialog::TournamentPropertiesDialog(Desktop& desktop, QWidget* parent,
                                                       TournamentDocument* document)
    : DataDialog(parent, fixed_dialog_flags), m_desktop(desktop), m_document(document)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Tournament Properties "));
    // All places are fixed numbers. The frames span 15 to 466 and 485 to 776, and a margin of 15
    // gives the width of 791.
    setFixedSize(791, 508);

    build_properties_frame();
    build_description_frame();

    m_save_and_return = add_button(this, QStringLiteral("Command3"),
                                   QStringLiteral("Save and Return"), {20, 465, 756, 31});
    // Enter in a single-line field presses this button.
    m_save_and_return->setDefault(true);
    // With a document there is nothing left to write here, as each edit has already gone to it.
    connect(m_save_and_return, &QPushButton::clicked, this, &QDialog::accept);

    // No connections are made in this case; the fields alone hold the values, and properties()
    // reads them.
    if (!m_document) {
        set_properties(TournamentProperties{});
        return;
    }
    // The fields are filled before they are connected, so opening the dialog does not count as an
    // edit.
    show_document();
    for (QLineEdit* field : m_text)
        connect(field, &QLineEdit::textChanged, this,
                &TournamentPropertiesDialog::send_to_document);
    connect(m_description, &QPlainTextEdit::textChanged, this,
            &TournamentPropertiesDialog::send_to_document);
    connect(m_document, &TournamentDocument::properties_changed, this,
            &TournamentPropertiesDialog::show_document);
}

void TournamentPropertiesDialog::showEvent(QShowEvent* event)
{
    // The number marks the edits of this opening for the document's history, so it is fetched
    // before the user can type.
    if (m_document)
        m_edit = m_document->begin_properties_edit();
    DataDialog::showEvent(event);
}

void TournamentPropertiesDialog::send_to_document()
{
    // Sends the values of all the fields, not just the edited one. While show_document() fills
    // them they are partly old and partly new, and that mixture must not reach the document.
    if (!m_showing && m_document)
        m_document->set_properties(properties(), m_edit);
}

void TournamentPropertiesDialog::show_document()
{
    // When the change came from the dialog itself, the fields already match. Filling them again
    // would move the cursor to the end while the user types. On opening with empty properties this
    // also returns, and m_description_length is rightly still 0.
    if (properties() == m_document->properties())
        return;
    m_showing = true;
    set_properties(m_document->properties());
    m_showing = false;
}

void TournamentPropertiesDialog::build_properties_frame()
{
    auto* frame = new QGroupBox(QStringLiteral("Tournament Properties"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(15, 15, 451, 441);

    // This loop and the one in build_description_frame() together fill every entry of m_text,
    // which properties() uses without a null test. The fields are made in file order, which is
    // also their tab order unless it is changed.
    for (int index = 0; index < project_file::single_line_fields; ++index) {
        const FieldPlace& row = place_of(index);
        if (row.frame != Frame::Properties)
            continue;
        // Two lines of label fit in the 30 pixels between rows, centred on the field.
        const int middle = row.place.top() + row.place.height() / 2;
        // For the row at 35, 21 high, the middle is 45 and the label covers 30 to 60. Its width is
        // 125 - 8 - 3 = 114, which leaves a gap of 3 before the field.
        m_text[index] = add_field(frame, index, row,
                                  {label_left, middle - 15, field_left - label_left - 3, 30});
    }

    m_browse_picture =
        add_button(frame, QStringLiteral("Command1"), QStringLiteral("Browse"), {305, 35, 121, 21});
    // Both buttons read "Browse", so a screen reader needs a name that tells them apart.
    m_browse_picture->setAccessibleName(QStringLiteral("Browse for the tournament picture"));
    // In a QDialog push buttons are auto-default, and one with the focus would take Enter over
    // from "Save and Return".
    m_browse_picture->setAutoDefault(false);
    // Here and for the second button the index relies on the file order: 0 is the picture's field
    // and 1 the end's, in the rows where the buttons stand.
    connect(m_browse_picture, &QPushButton::clicked, this,
            [this] { browse(m_picture_dialog, m_text[0]); });

    m_browse_end =
        add_button(frame, QStringLiteral("Command2"), QStringLiteral("Browse"), {305, 65, 121, 21});
    m_browse_end->setAccessibleName(QStringLiteral("Browse for the tournament end"));
    m_browse_end->setAutoDefault(false);
    connect(m_browse_end, &QPushButton::clicked, this, [this] { browse(m_end_dialog, m_text[1]); });

    // Each Browse button follows its field in the tab order.
    setTabOrder(m_text[0], m_browse_picture);
    setTabOrder(m_browse_picture, m_text[1]);
    setTabOrder(m_text[1], m_browse_end);
    // Leads the chain back to the remaining fields, which follow in the order they were made.
    setTabOrder(m_browse_end, m_text[2]);

    // The picture opens beside the frames: every place in them is taken.
    m_picture_fold =
        new PictureFold(*this, frame, {429, 35, 18, 21}, QStringLiteral("Tournament Picture"), 15,
                        {220, 165}, QStringLiteral("The tournament picture"));
    // Connected before the constructor fills the fields, so the picture of a loaded tournament is
    // shown too, not only one typed or chosen later.
    connect(m_text[0], &QLineEdit::textChanged, &m_picture_fold->preview(),
            &PicturePreview::show_picture);
}

void TournamentPropertiesDialog::build_description_frame()
{
    auto* frame = new QGroupBox(QStringLiteral("Tournament Description"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    frame->setGeometry(485, 15, 291, 441);

    for (int index = 0; index < project_file::single_line_fields; ++index) {
        const FieldPlace& row = place_of(index);
        if (row.frame != Frame::Description)
            continue;
        // The label ends at 15 + 57 = 72, which is 3 pixels before the field at 75.
        m_text[index] = add_field(frame, index, row, {15, row.place.top(), 57, row.place.height()});
    }

    m_description = new QPlainTextEdit(frame);
    m_description->setObjectName(QStringLiteral("Text17"));
    m_description->setGeometry(10, 160, 271, 271);
    m_description->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_description->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the next control, as in the other fields.
    m_description->setTabChangesFocus(true);
    // This signal tells where text was added and how much, which limit_typed_description() needs
    // in order to cut the right part.
    connect(m_description->document(), &QTextDocument::contentsChange, this,
            &TournamentPropertiesDialog::limit_typed_description);

    QLabel* label = add_label(frame, QStringLiteral("Tournament Text"), m_description);
    label->setObjectName(QStringLiteral("Label17"));
    label->move(95, 140);
    label->adjustSize();
}

TournamentProperties TournamentPropertiesDialog::properties() const
{
    TournamentProperties properties;
    for (int index = 0; index < project_file::single_line_fields; ++index)
        project_file::field(properties, index) = m_text[index]->text();
    // The raw text keeps no-break spaces, which toPlainText() would turn into plain ones.
    properties.description = to_stored_text(m_description->document()->toRawText());
    return properties;
}

void TournamentPropertiesDialog::set_properties(const TournamentProperties& properties)
{
    // Each setText() that changes a field emits textChanged, so with a document the values reach
    // it field by field, unless show_document() is the caller.
    for (int index = 0; index < project_file::single_line_fields; ++index)
        m_text[index]->setText(project_file::field(properties, index));
    // A loaded description may be longer than what can be typed; it is kept whole.
    m_setting_description = true;
    m_description->setPlainText(to_widget_text(properties.description));
    m_setting_description = false;
    // The limiter returned early while the flag was set, so the length is brought up to date here.
    m_description_length = stored_description_length();
}

qsizetype TournamentPropertiesDialog::stored_description_length() const
{
    const QString raw = m_description->document()->toRawText();
    // size() counts a break once and count_if() adds the second character: "A", a break and "B"
    // give 3 + 1 = 4, the length of "A\r\nB".
    return raw.size() + std::count_if(raw.cbegin(), raw.cend(), is_line_break);
}

// `removed` is not needed: the growth in stored length already allows for text that was replaced.
void TournamentPropertiesDialog::limit_typed_description(int position, int removed, int added)
{
    Q_UNUSED(removed);
    if (m_setting_description)
        return;
    const qsizetype length = stored_description_length();
    const qsizetype growth = length - m_description_length;
    // At most the growth is taken back, so a loaded text over the limit is not shortened by
    // typing. With 65530 characters and 10 pasted, the excess is min(5, 10) = 5. With 70000 loaded
    // and 3 typed, it is min(4468, 3) = 3, and just those go. A deletion gives a negative growth
    // and nothing happens.
    qsizetype excess = std::min(length - max_description_length, growth);
    if (excess > 0 && added > 0) {
        // Take back the end of what was just typed or pasted, as far as it went over the limit.
        QTextDocument* document = m_description->document();
        // characterCount() includes the document's final paragraph separator, which `added` may
        // cover as well; a cursor cannot be placed behind it.
        const int end = std::min(position + added, document->characterCount() - 1);
        int start = end;
        // Goes backwards and stops at `position`, so older text in front of the change is not
        // touched. A break counts as 2 and cannot be halved: with an excess of 1, removing it
        // leaves the text one below the limit.
        while (excess > 0 && start > position) {
            --start;
            excess -= is_line_break(document->characterAt(start)) ? 2 : 1;
        }
        QTextCursor cursor(document);
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        // The removal emits contentsChange again; the flag makes that nested call return at once.
        m_setting_description = true;
        cursor.removeSelectedText();
        m_setting_description = false;
    }
    // Needed after deletions as well, as the next growth is measured from here.
    m_description_length = stored_description_length();
}

void TournamentPropertiesDialog::browse(FileDialog& dialog, QLineEdit* field)
{
    // No name means that nothing was chosen, and the field keeps its text. A new name takes the
    // same way as a typed one, through textChanged to the document and, for the picture, to the
    // preview.
    if (const auto name = browse_for_file(m_desktop, this, dialog, QStringLiteral("File error")))
        field->setText(*name);
}

} // namespace vrk
