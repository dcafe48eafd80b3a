// The chart of the pilots: its series from a model, and a click on a point in a real window.
#include "ui/pilot_chart.h"

#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

using namespace vrk;

namespace {

// Pilots as the table shows them: name, speed, power, endurance, money; all but the name marked
// as numbers in the header.
std::unique_ptr<QStandardItemModel> pilots(const QList<QStringList>& rows)
{
    auto model = std::make_unique<QStandardItemModel>(0, 5);
    const QStringList titles = {"Name", "Speed", "Power", "Endurance", "Money"};
    for (int column = 0; column < titles.size(); ++column) {
        model->setHeaderData(column, Qt::Horizontal, titles[column]);
        // chart_choices() goes by this mark: false for the name, true for the other four.
        model->setHeaderData(column, Qt::Horizontal, column > 0, chart_roles::numeric_column);
    }
    for (const QStringList& row : rows) {
        QList<QStandardItem*> items;
        for (const QString& text : row)
            items.append(new QStandardItem(text));
        // The model takes over the items. A row shorter than the header leaves its last cells with
        // no item at all, which is not the same as an empty text.
        model->appendRow(items);
    }
    return model;
}

// The gaps differ by column: Bob has no usable speed and Cid no power, while all have endurance
// and money. The blanks around Dee's 14 must not matter, and 4.5 is the one fraction.
QList<QStringList> four_pilots()
{
    return {{"Ace", "10", "20", "30", "100"},
            {"Bob", "x", "5", "5", "200"},
            {"Cid", "12", "", "8", "300"},
            {"Dee", " 14 ", "1", "1", "4.5"}};
}

// Gives an empty choice when no title matches.
ChartChoice choice_titled(const QAbstractItemModel& model, const QString& title)
{
    for (const ChartChoice& choice : chart_choices(model)) {
        if (choice.title == title)
            return choice;
    }
    return {};
}

} // namespace

// The tests of choices, series and outline call plain functions on data made for them. Those that
// use PilotChart must wait for up_to_date() before reading its series, as the chart does not
// follow a change at once.
class TestPilotChart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choices_from_the_header();
    void series_data();
    void series();
    void pilot_without_values_is_told_apart();
    void tournament_order_under_a_filter();
    void follows_the_model();
    void click_on_a_point_tells_its_row();
    void outline_of_a_long_line_data();
    void outline_of_a_long_line();
};

void TestPilotChart::choices_from_the_header()
{
    auto model = pilots(four_pilots());
    QStringList titles;
    for (const ChartChoice& choice : chart_choices(*model))
        titles << choice.title;
    QCOMPARE(titles,
             QStringList({"Speed", "Power", "Endurance", "Money", "Speed + Power + Endurance"}));
    // The sum comes last and keeps the columns it adds up: speed, power, endurance.
    QCOMPARE(chart_choices(*model).last().columns, QList<int>({1, 2, 3}));

    // Without endurance there is no sum; a column named by its field counts like its title.
    model->removeColumn(3);
    // Renamed, it is still offered for its mark, so Spd, Power and Money make the three.
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("Spd"));
    QCOMPARE(chart_choices(*model).size(), 3);
    // The new column goes in before the old speed, so the table now runs name, endurance, speed,
    // power, money. The sum still lists speed, power, endurance, hence 2, 3, 1.
    model->insertColumn(1);
    model->setHeaderData(1, Qt::Horizontal, QStringLiteral("endurance"), chart_roles::field_name);
    model->setHeaderData(2, Qt::Horizontal, QStringLiteral("speed"), chart_roles::field_name);
    QCOMPARE(chart_choices(*model).last().columns, QList<int>({2, 3, 1}));
}

void TestPilotChart::series_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QList<QPointF>>("points");
    // The model's row behind each point, in the order of the points.
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("not_numbers");
    QTest::addColumn<QString>("note");

    // x is the pilot's place in the table, not a running count: Bob is left out and leaves a gap
    // at 1.
    QTest::newRow("speed") << "Speed" << QList<QPointF>{{0, 10}, {2, 12}, {3, 14}}
                           << QList<int>{0, 2, 3} << 1
                           << "1 pilot left out: its value is not a number";
    QTest::newRow("money, a fraction")
        << "Money" << QList<QPointF>{{0, 100}, {1, 200}, {2, 300}, {3, 4.5}}
        << QList<int>{0, 1, 2, 3} << 0 << "";
    // A row lacking any of the three is left out of the sum.
    QTest::newRow("the sum") << "Speed + Power + Endurance" << QList<QPointF>{{0, 60}, {3, 16}}
                             << QList<int>{0, 3} << 2
                             << "2 pilots left out: their values are not numbers";
}

void TestPilotChart::series()
{
    QFETCH(QString, choice);
    QFETCH(QList<QPointF>, points);
    QFETCH(QList<int>, rows);
    QFETCH(int, not_numbers);
    QFETCH(QString, note);
    auto model = pilots(four_pilots());
    const ChartSeries series = chart_series(*model, choice_titled(*model, choice));
    // For the sum, Ace gives 10 + 20 + 30 = 60 and Dee 14 + 1 + 1 = 16. Bob's x and Cid's empty
    // power each rule out a pilot.
    QCOMPARE(series.points, points);
    QCOMPARE(series.rows, rows);
    QCOMPARE(series.not_numbers, not_numbers);
    QCOMPARE(series.filtered_out, 0);
    QCOMPARE(series.note(), note);
}

// A pilot whose file was not read has no values at all: the note says so, not that its values
// are no numbers.
void TestPilotChart::pilot_without_values_is_told_apart()
{
    auto model = pilots({{"Ace", "10", "20", "30", "100"}, {"Bob", "x", "5", "5", "200"}});
    // A single item makes a row with a name and no data in the other cells, which is what counts
    // as not read.
    model->appendRow(new QStandardItem(QStringLiteral("gone.plr")));
    model->appendRow(new QStandardItem(QStringLiteral("prose.plr")));
    const ChartSeries series = chart_series(*model, choice_titled(*model, "Speed"));
    QCOMPARE(series.points, QList<QPointF>({{0, 10}}));
    // This is Bob, whose speed has a text.
    QCOMPARE(series.not_numbers, 1);
    QCOMPARE(series.not_read, 2);
    QCOMPARE(series.note(), QStringLiteral("1 pilot left out: its value is not a number; 2 pilots "
                                           "left out: their files were not read"));
}

// A filter leaves rows out and says how many; a sorted view still charts the tournament order.
void TestPilotChart::tournament_order_under_a_filter()
{
    auto model = pilots(four_pilots());
    QSortFilterProxyModel filter;
    filter.setSourceModel(model.get());
    filter.setFilterKeyColumn(0);
    filter.setFilterRegularExpression(QStringLiteral("^[ACD]"));
    // As text 4.5 comes after 300, so the view's order is the reverse of the tournament's among
    // the three left.
    filter.sort(4, Qt::DescendingOrder); // by money as text: Dee, Cid, Ace
    const ChartSeries series = chart_series(filter, choice_titled(filter, "Money"));
    // The x values are rows of the source model, so the gap at 1 shows where Bob was.
    QCOMPARE(series.points, QList<QPointF>({{0, 100}, {2, 300}, {3, 4.5}}));
    QCOMPARE(series.rows, QList<int>({2, 1, 0})); // the filter's rows
    QCOMPARE(series.filtered_out, 1);
    QCOMPARE(series.note(), QStringLiteral("1 pilot filtered out"));
}

void TestPilotChart::follows_the_model()
{
    auto model = pilots(four_pilots());
    QSortFilterProxyModel filter;
    filter.setSourceModel(model.get());
    // Made after the model and the filter, so it is destroyed before them.
    PilotChart chart;
    chart.set_model(&filter);
    // The first choice is taken as soon as the model is set, before the series is ready.
    QCOMPARE(chart.column_box()->currentText(), QStringLiteral("Speed"));
    QTRY_VERIFY(chart.up_to_date());
    QCOMPARE(chart.series().points.size(), 3);

    // Makes a change, lets the chart catch up and gives the points it then has.
    const auto points_after = [&](auto change) {
        change();
        // One round of pending events, so that up_to_date() is not asked before they have run.
        QTest::qWait(0);
        // QTRY_VERIFY returns without a value on failure, which a function giving points cannot
        // do; the inner lambda takes that return.
        [&] { QTRY_VERIFY(chart.up_to_date()); }();
        return chart.series().points;
    };
    // Bob's x becomes a number, so he gets his point at 1.
    QCOMPARE(points_after([&] { model->item(1, 1)->setText(QStringLiteral("11")); }),
             QList<QPointF>({{0, 10}, {1, 11}, {2, 12}, {3, 14}}));
    // Dee moved to the front.
    QCOMPARE(points_after([&] { model->insertRow(0, model->takeRow(3)); }),
             QList<QPointF>({{0, 14}, {1, 10}, {2, 11}, {3, 12}}));
    // Row 1 is Ace by now, since Dee went in front; Bob and Cid each move up by one.
    QCOMPARE(points_after([&] { model->removeRow(1); }),
             QList<QPointF>({{0, 14}, {1, 11}, {2, 12}}));
    QCOMPARE(points_after([&] {
                 model->appendRow({new QStandardItem("Eve"), new QStandardItem("9")});
             }),
             QList<QPointF>({{0, 14}, {1, 11}, {2, 12}, {3, 9}}));
    // Bob and Eve keep their places 1 and 3 although the filter shows them as rows 0 and 1.
    QCOMPARE(points_after([&] { filter.setFilterRegularExpression(QStringLiteral("^[BE]")); }),
             QList<QPointF>({{1, 11}, {3, 9}}));
    QCOMPARE(chart.note_label()->text(), QStringLiteral("2 pilots filtered out"));
    chart.column_box()->setCurrentText(QStringLiteral("Money"));
    // The change was the choice made above, so there is nothing left to do but wait.
    QCOMPARE(points_after([] {}), QList<QPointF>({{1, 200}}));
    // Eve has no money at all, as a pilot whose file was not read.
    QCOMPARE(chart.note_label()->text(),
             QStringLiteral("2 pilots filtered out; 1 pilot left out: its file was not read"));
}

void TestPilotChart::click_on_a_point_tells_its_row()
{
    auto model = pilots(four_pilots());
    PilotChart chart;
    chart.resize(500, 360);
    chart.set_model(model.get());
    chart.show();
    // The points have a place to be clicked once the window is laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QTRY_VERIFY(chart.up_to_date());
    QSignalSpy clicked(&chart, &PilotChart::row_clicked);
    // Bob is missing, so from the second point on a point's number differs from its row; a mix-up
    // of the two would show below.
    QCOMPARE(chart.series().rows, QList<int>({0, 2, 3}));

    // Point 2 must tell row 3, and point 1 row 2.
    for (const qsizetype point : {2, 1}) {
        // A graphics view gets its mouse events through its viewport, so the click is sent there.
        QTest::mouseClick(chart.view()->viewport(), Qt::LeftButton, {},
                          chart.point_position(point));
        QTRY_COMPARE(clicked.size(), 1);
        // Taking the signal out empties the spy, so the next round waits for one again.
        QCOMPARE(clicked.takeFirst().at(0).toInt(), chart.series().rows.at(point));
    }
}

void TestPilotChart::outline_of_a_long_line_data()
{
    QTest::addColumn<QList<double>>("values"); // at x 0, 1, 2, ...
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<QPointF>>("outline");
    QTest::newRow("short: every point")
        << QList<double>{5, 1, 4} << 2 << QList<QPointF>{{0, 5}, {1, 1}, {2, 4}};
    // Two columns of three points each: the low and the high of each, in their order.
    QTest::newRow("a spike stays")
        << QList<double>{1, 9, 2, 3, 0, 4} << 2 << QList<QPointF>{{0, 1}, {1, 9}, {4, 0}, {5, 4}};
    // The first three points have their high 9 at x 0 and their low 1 at x 2; the next three have
    // 8 at 3 and 2 at 5. Keeping the order of x keeps the line from running backwards.
    QTest::newRow("falling: high first")
        << QList<double>{9, 5, 1, 8, 4, 2} << 2 << QList<QPointF>{{0, 9}, {2, 1}, {3, 8}, {5, 2}};
}

void TestPilotChart::outline_of_a_long_line()
{
    QFETCH(QList<double>, values);
    QFETCH(int, columns);
    QFETCH(QList<QPointF>, outline);
    QList<QPointF> points;
    for (qsizetype x = 0; x < values.size(); ++x)
        points.append(QPointF(double(x), values.at(x)));
    QCOMPARE(line_outline(points, columns), outline);
}

// The chart is a widget and needs a full QApplication, not just a core one.
QTEST_MAIN(TestPilotChart)
#include "test_pilot_chart.moc"
