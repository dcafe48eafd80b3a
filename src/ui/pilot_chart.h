#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractItemModel;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTimer;
class QValueAxis;

namespace vrk {

// What a model's horizontal header tells the chart.
namespace chart_roles {
// true for a column whose values are numbers (a pilot's speed, money, wins).
constexpr int numeric_column = Qt::UserRole + 10;
// The record field a column shows, e.g. "speed"; optional: the header's text serves otherwise.
constexpr int field_name = Qt::UserRole + 11;
} // namespace chart_roles

// One line the chart can draw: a numeric column, or the sum of several.
struct ChartChoice {
    QString title;
    QList<int> columns;
    friend bool operator==(const ChartChoice&, const ChartChoice&) = default;
};

// The model's numeric columns in header order, then "Speed + Power + Endurance" when the model
// has all three.
QList<ChartChoice> chart_choices(const QAbstractItemModel& model);

// The points of one choice, one per row whose value is a number.
struct ChartSeries {
    // x: the pilot's place in the tournament (its row in the model under any proxies, from 0);
    // y: the value. In tournament order.
    QList<QPointF> points;
    QList<int> rows;      // the model's row of each point
    int not_numbers = 0;  // rows left out because a value is no number
    int not_read = 0;     // rows left out because they have no value at all (a file not read)
    int filtered_out = 0; // rows a filter proxy leaves out
    QString note() const; // what is left out, for under the chart
};

ChartSeries chart_series(const QAbstractItemModel& model, const ChartChoice& choice);

// At most `columns` pairs of points of `points` (in x order): the lowest and the highest of each
// run of neighbours, in their order, so that a line through them looks as the line through all
// of them does at that many columns of pixels.
QList<QPointF> line_outline(const QList<QPointF>& points, qsizetype columns);

// A line with a point per pilot of a chosen numeric column, in tournament order. It follows
// the model (edits, moves, inserts, removals, a filter); a click on a point tells its row.
class PilotChart : public QWidget {
    Q_OBJECT
public:
    explicit PilotChart(QWidget* parent = nullptr);
    ~PilotChart() override;

    void set_model(QAbstractItemModel* model);

    QComboBox* column_box() const { return m_choice_box; }
    QChartView* view() const { return m_view; }
    QLabel* note_label() const { return m_note; }
    const ChartSeries& series() const { return m_series; }
    // Where point `index` of series() is drawn, in the view's viewport.
    QPoint point_position(qsizetype index) const;
    // The chart is drawn from the model as it stands (an update waits for the event loop).
    bool up_to_date() const { return !m_update_pending; }

Q_SIGNALS:
    // A click on the point of the model's row `row`.
    void row_clicked(int row);

private:
    void refill_choices();
    void schedule_update();
    void update_series();
    void point_clicked(const QPointF& point);

    QPointer<QAbstractItemModel> m_model;
    QList<QMetaObject::Connection> m_model_connections;
    QList<ChartChoice> m_choices;
    ChartSeries m_series;
    bool m_update_pending = false;
    // Since the last update: while thousands of rows arrive, the chart follows a few times a
    // second rather than at every batch.
    QElapsedTimer m_since_update;
    QTimer* m_update_timer = nullptr;

    QComboBox* m_choice_box = nullptr;
    QChartView* m_view = nullptr;
    QChart* m_chart = nullptr;
    QLineSeries* m_line = nullptr;
    QScatterSeries* m_points = nullptr;
    QValueAxis* m_x = nullptr;
    QValueAxis* m_y = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace vrk
