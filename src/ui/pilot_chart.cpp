/*
 * Charts a numeric column, or a sum of columns, of a table model against each pilot's place in the
 * tournament. Model signals lead to schedule_update(), which folds a burst of them into one timed
 * run of update_series(); changes to the columns rebuild the list of choices first.
 * update_series() computes m_series from the whole model and sets the line, markers, axes and note
 * from it. Clicks go the other way, from an x position to the nearest point and through
 * m_series.rows to a row of the model.
 */
#include "pilot_chart.h"

#include <QAbstractProxyModel>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <numeric>

namespace vrk {
namespace {

// A step of 1, 2 or 5 times a power of ten that gives at most ten ticks over `span`.
double whole_tick_step(double span)
{
    // Tries 1, 2, 5, 10, 20, 50 and so on. A span of 37 gives 18.5 steps of 2 but 7.4 steps of 5,
    // so the answer is 5; spans up to 10 give 1, so the step is never a fraction. The span must be
    // finite or the loop would not end.
    double step = 1;
    for (double power = 1;; power *= 10) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            step = factor * power;
            if (span / step <= 10)
                return step;
        }
    }
}

const QString speed_title = QStringLiteral("Speed");
const QString sum_title = QStringLiteral("Speed + Power + Endurance");
// More points than this are drawn as a line only: markers would hide it, and cost.
constexpr qsizetype max_markers = 2000;

// The column whose field is `field` ("speed"), by its field name or else by its header text
// ("Speed"); -1 when there is none.
int column_of(const QAbstractItemModel& model, const QString& field, const QString& title)
{
    // All columns are searched by field name before any title is compared, so a column marked with
    // the field wins over an earlier one that merely has the same title.
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, chart_roles::field_name).toString() == field)
            return column;
    }
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString() == title)
            return column;
    }
    return -1;
}

// The value a cell holds, if it is a number: a number, or a text that is one.
std::optional<double> number_in(const QVariant& value)
{
    // Text is read by the C locale, so "12.5" means the same whatever the user's settings. An
    // empty text is a valid value but no number, so its row counts under not_numbers and not under
    // not_read.
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok && value.isValid() ? std::optional(number) : std::nullopt;
}

// The row of `row` in the model under all proxies: its place in the tournament.
int tournament_place(const QAbstractItemModel& model, int row, const QAbstractItemModel** base)
{
    QModelIndex index = model.index(row, 0);
    const QAbstractItemModel* current = &model;
    // Each proxy is peeled off in turn: row 0 of a sorted view may be row 3 of the filter beneath
    // it and row 7 of the table itself, and 7 is the place.
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(current)) {
        if (!proxy->sourceModel())
            break;
        index = proxy->mapToSource(index);
        current = proxy->sourceModel();
    }
    if (base)
        *base = current;
    // A row that maps to nothing below keeps its own number as its place.
    return index.isValid() ? index.row() : row;
}

QString counted(int count, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many));
}

} // namespace

QList<ChartChoice> chart_choices(const QAbstractItemModel& model)
{
    QList<ChartChoice> choices;
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal, chart_roles::numeric_column).toBool())
            choices.append({model.headerData(column, Qt::Horizontal).toString(), {column}});
    }
    // These columns are found by field name or title, whether or not they are marked numeric. One
    // missing column gives -1, and then no sum is offered at all.
    const QList<int> strengths = {
        column_of(model, QStringLiteral("speed"), speed_title),
        column_of(model, QStringLiteral("power"), QStringLiteral("Power")),
        column_of(model, QStringLiteral("endurance"), QStringLiteral("Endurance"))};
    if (!strengths.contains(-1))
        choices.append({sum_title, strengths});
    return choices;
}

ChartSeries chart_series(const QAbstractItemModel& model, const ChartChoice& choice)
{
    ChartSeries series;
    if (choice.columns.isEmpty())
        return series;
    struct Point {
        int place;
        int row;
        double value;
    };
    QList<Point> points;
    const QAbstractItemModel* base = &model;
    for (int row = 0; row < model.rowCount(); ++row) {
        double sum = 0;
        bool numbers = true;
        bool read = true;
        for (const int column : choice.columns) {
            const QVariant data = model.data(model.index(row, column));
            const auto value = number_in(data);
            // One bad cell leaves out the whole row: 40, "n/a" and 30 do not become 70 but count
            // once as not_numbers. A cell with no value at all takes precedence and puts the row
            // under not_read.
            numbers = numbers && value.has_value();
            read = read && data.isValid();
            sum += value.value_or(0);
        }
        const int place = tournament_place(model, row, &base);
        if (numbers)
            points.append({place, row, sum});
        else if (!read)
            ++series.not_read;
        else
            ++series.not_numbers;
    }
    // With 20 rows in the base model and 12 in this one, 8 are filtered out. The difference is
    // held at zero for a proxy that has more rows than its base.
    if (base != &model)
        series.filtered_out = std::max(0, base->rowCount() - model.rowCount());
    // A sorted view still charts the tournament's order.
    std::stable_sort(points.begin(), points.end(),
                     [](const Point& a, const Point& b) { return a.place < b.place; });
    for (const Point& point : points) {
        // Both lists are filled in step after the sort, so rows[i] belongs to points[i];
        // point_clicked() depends on that.
        series.points.append(QPointF(point.place, point.value));
        series.rows.append(point.row);
    }
    return series;
}

QString ChartSeries::note() const
{
    QStringList parts;
    if (filtered_out > 0)
        parts << counted(filtered_out, "pilot filtered out", "pilots filtered out");
    if (not_numbers > 0)
        parts << counted(not_numbers, "pilot left out: its value is not a number",
                         "pilots left out: their values are not numbers");
    // The table has no values for a pilot whose file is missing, is no pilot or is still read.
    if (not_read > 0)
        parts << counted(not_read, "pilot left out: its file was not read",
                         "pilots left out: their files were not read");
    return parts.join(QStringLiteral("; "));
}

PilotChart::PilotChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pilot_chart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    auto* shown = new QLabel(QStringLiteral("&Chart of"), this);
    m_choice_box = new QComboBox(this);
    m_choice_box->setObjectName(QStringLiteral("chart_column"));
    m_choice_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    shown->setBuddy(m_choice_box);
    m_choice_box->setAccessibleName(QStringLiteral("Chart of"));
    top->addWidget(shown);
    top->addWidget(m_choice_box);
    top->addStretch();
    layout->addLayout(top);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_line = new QLineSeries;
    m_points = new QScatterSeries;
    m_points->setMarkerSize(9);
    m_points->setColor(m_line->color());
    m_chart->addSeries(m_line);
    m_chart->addSeries(m_points);
    m_x = new QValueAxis;
    m_x->setTitleText(QStringLiteral("Enemy (tournament order)"));
    m_x->setLabelFormat(QStringLiteral("%d"));
    // The ticks stand on whole enemy numbers, whatever the range's half-steps at its ends.
    m_x->setTickType(QValueAxis::TicksDynamic);
    // Ticks are counted from 0 by the interval update_series() sets, so a range of -0.5 to 12.5
    // with a step of 2 is marked at 0, 2, 4 and on to 12.
    m_x->setTickAnchor(0);
    m_y = new QValueAxis;
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    // An axis can be attached only once it and the series both belong to the chart, so this
    // follows addSeries() and addAxis(). Both series share the axes, so markers and line stay on
    // the same scale.
    for (QXYSeries* series : {static_cast<QXYSeries*>(m_line), static_cast<QXYSeries*>(m_points)}) {
        series->attachAxis(m_x);
        series->attachAxis(m_y);
        connect(series, &QXYSeries::clicked, this, &PilotChart::point_clicked);
    }
    // The view takes ownership of the chart, which already owns its series and axes.
    m_view = new QChartView(m_chart, this);
    m_view->setObjectName(QStringLiteral("chart_view"));
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setAccessibleName(QStringLiteral("Chart of the pilots in tournament order"));
    m_view->setMinimumSize(240, 160);
    layout->addWidget(m_view, 1);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("chart_note"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);

    m_update_timer = new QTimer(this);
    m_update_timer->setSingleShot(true);
    connect(m_update_timer, &QTimer::timeout, this, &PilotChart::update_series);
    // A choice of the user's is drawn at once.
    connect(m_choice_box, &QComboBox::currentIndexChanged, this, [this] {
        // A waiting update would only draw the same again. update_series() also clears
        // m_update_pending, so later changes of the model can start the timer anew.
        m_update_timer->stop();
        update_series();
    });
}

PilotChart::~PilotChart()
{
    // Left alone, these connections would last until the QObject base is destroyed, after the
    // chart's own members are gone, and a signal from the model in between would reach dead
    // members.
    for (const auto& connection : m_model_connections)
        disconnect(connection);
}

void PilotChart::set_model(QAbstractItemModel* model)
{
    // The old model's connections go first, so it can no longer trigger updates and setting the
    // same model twice does not double them. A null model is allowed: it empties the choices, and
    // the scheduled update draws an empty chart.
    for (const auto& connection : m_model_connections)
        disconnect(connection);
    m_model_connections.clear();
    m_model = model;
    if (model) {
        using M = QAbstractItemModel;
        const auto changed = [this] { schedule_update(); };
        const auto reshaped = [this] {
            refill_choices();
            schedule_update();
        };
        m_model_connections = {
            connect(model, &M::dataChanged, this, changed),
            connect(model, &M::rowsInserted, this, changed),
            connect(model, &M::rowsRemoved, this, changed),
            connect(model, &M::rowsMoved, this, changed),
            connect(model, &M::layoutChanged, this, changed),
            connect(model, &M::modelReset, this, reshaped),
            connect(model, &M::headerDataChanged, this, reshaped),
            connect(model, &M::columnsInserted, this, reshaped),
            connect(model, &M::columnsRemoved, this, reshaped),
            connect(model, &M::columnsMoved, this, reshaped),
        };
    }
    refill_choices();
    schedule_update();
}

void PilotChart::refill_choices()
{
    // The choice is remembered by title and not by index, so it survives columns being moved,
    // inserted or removed around it.
    const QString before = m_choice_box->currentText();
    const QList<ChartChoice> choices = m_model ? chart_choices(*m_model) : QList<ChartChoice>{};
    if (choices == m_choices)
        return;
    m_choices = choices;
    // Clearing and refilling change the current index, and each change would otherwise redraw at
    // once from a half-filled box. The callers schedule the update themselves.
    QSignalBlocker quiet(m_choice_box);
    m_choice_box->clear();
    for (const ChartChoice& choice : m_choices)
        m_choice_box->addItem(choice.title);
    // The former title is preferred, then Speed, then the first entry. In an empty box index 0
    // selects nothing, and the current index stays -1, which update_series() checks for.
    int current = m_choice_box->findText(before.isEmpty() ? speed_title : before);
    if (current < 0)
        current = m_choice_box->findText(speed_title);
    m_choice_box->setCurrentIndex(std::max(current, 0));
}

QList<QPointF> line_outline(const QList<QPointF>& points, qsizetype columns)
{
    // Beyond this test there are more than two points for each column, so every run below has
    // points in it and the iterators can be dereferenced.
    if (columns < 1 || points.size() <= 2 * columns)
        return points;
    QList<QPointF> outline;
    outline.reserve(2 * columns);
    for (qsizetype column = 0; column < columns; ++column) {
        // Multiplying before dividing spreads the remainder: 1000 points over 320 columns give
        // runs of 3 or 4 points, with none skipped or used twice.
        const auto first = points.cbegin() + column * points.size() / columns;
        const auto last = points.cbegin() + (column + 1) * points.size() / columns;
        const auto [low, high] = std::minmax_element(
            first, last, [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // The pair is put in x order so the line never runs backwards. In a flat run the lowest is
        // the first point and the highest the last, so both ends are kept.
        outline.append(low < high ? *low : *high);
        outline.append(low < high ? *high : *low);
    }
    return outline;
}

void PilotChart::schedule_update()
{
    // Many rows inserted or moved at once make one update.
    if (m_update_pending)
        return;
    m_update_pending = true;
    constexpr qint64 least_ms = 300;
    // Before the first update the wait counts as already over. After that, a change 120 ms after
    // the last update waits another 180 ms, and one after 300 ms or more gets a timer of 0, which
    // still runs from the event loop.
    const qint64 since = m_since_update.isValid() ? m_since_update.elapsed() : least_ms;
    m_update_timer->start(int(std::max<qint64>(0, least_ms - since)));
}

void PilotChart::update_series()
{
    m_update_pending = false;
    m_since_update.start();
    const int choice = m_choice_box->currentIndex();
    // The model may have been destroyed while the timer ran, which makes m_model null; that, or no
    // current choice, gives an empty series.
    m_series = m_model && choice >= 0 && choice < m_choices.size()
                   ? chart_series(*m_model, m_choices.at(choice))
                   : ChartSeries{};
    // A line of thousands of points costs the chart a while to lay out and draw each time;
    // drawn through two of them for each column of pixels it looks the same.
    const qsizetype columns = std::max<qsizetype>(qsizetype(m_view->width()), 320);
    // Only the drawn line is thinned: a view 800 pixels wide gets at most 1600 points. m_series
    // keeps them all, so ranges, clicks and positions work on the full data.
    m_line->replace(line_outline(m_series.points, columns));
    m_points->replace(m_series.points.size() <= max_markers ? m_series.points : QList<QPointF>{});
    // An empty list has no lowest or highest point to dereference, so the axes get a plain range.
    if (m_series.points.isEmpty()) {
        m_x->setRange(0, 1);
        m_y->setRange(0, 1);
    } else {
        const auto [low_x, high_x] =
            std::minmax_element(m_series.points.cbegin(), m_series.points.cend(),
                                [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
        const auto [low_y, high_y] =
            std::minmax_element(m_series.points.cbegin(), m_series.points.cend(),
                                [](const QPointF& a, const QPointF& b) { return a.y() < b.y(); });
        // Half a place of room on each side keeps the end points off the frame and gives a single
        // pilot a range with width: place 4 alone spans 3.5 to 4.5.
        m_x->setRange(low_x->x() - 0.5, high_x->x() + 0.5);
        m_x->setTickInterval(whole_tick_step(high_x->x() - low_x->x()));
        // Zero is always in the range unless all values are negative: 40 to 90 gives 0 to 94.5
        // before rounding to nice numbers. If all values are equal and not above the bottom, as
        // when all are 0, the top is one higher so the range is not empty.
        const double bottom = std::min(0.0, low_y->y());
        const double top = high_y->y() > bottom ? high_y->y() : bottom + 1;
        m_y->setRange(bottom, top + (top - bottom) * 0.05);
        m_y->applyNiceNumbers();
    }
    m_y->setTitleText(m_choice_box->currentText());
    m_note->setText(m_series.note());
    m_note->setVisible(!m_note->text().isEmpty());
}

QPoint PilotChart::point_position(qsizetype index) const
{
    // m_points only lends its axes here, so positions are right even when there are too many
    // points for markers. The result passes from chart to scene to viewport coordinates; the index
    // must be within series().points.
    const QPointF in_chart = m_chart->mapToPosition(m_series.points.at(index), m_points);
    return m_view->mapFromScene(m_chart->mapToScene(in_chart));
}

// Only x is compared, since a hit on the line between two pilots may lie far from either value. A
// hit at 6.4 means place 6, and an exact tie at 6.5 goes to the earlier point.
void PilotChart::point_clicked(const QPointF& point)
{
    if (m_series.points.isEmpty())
        return;
    // The line reports where it was hit: the nearest pilot's point is meant.
    const auto nearest = std::min_element(
        m_series.points.cbegin(), m_series.points.cend(), [&](const QPointF& a, const QPointF& b) {
            return std::abs(a.x() - point.x()) < std::abs(b.x() - point.x());
        });
    Q_EMIT row_clicked(m_series.rows.at(nearest - m_series.points.cbegin()));
}

} // namespace vrk
