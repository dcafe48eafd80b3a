#pragma once

// The pilot editor tests' fixture: the main window with the editor open, a folder of files, and
// the default pilot file.

#include "pilot_test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace pilot_test {

using vrk::testing::drop_discarded_windows;
using vrk::testing::ScriptedDesktop;

// A pilot file of all defaults, spelt out line by line.
inline QByteArray default_pilot_file()
{
    QList<QByteArray> lines;
    const auto add = [&lines](int count, const QByteArray& line) {
        for (int i = 0; i < count; ++i)
            lines.append(line);
    };
    add(3, "");     // robot, quote, name
    add(8, "0");    // wins .. stun_resistance
    add(10, "1");   // speed .. attitude_sniper
    add(9, "0");    // the appreciations
    add(1, "1");    // money
    add(1, "0");    // learning
    add(1, " 3 ");  // forget
    add(4, "1");    // colours, winnings
    add(1, "0");    // required_enemy
    add(5, "1");    // required_max_rank .. required_difficulty
    add(1, "");     // required_fighter
    add(11, " 0 "); // the secret switches
    add(1, "");     // photo_filename
    add(1, "0");    // photo_number
    add(1, "");     // sex
    add(34, " 0 "); // the enhancement grid, no_movement
    return vrk::testing::crlf_lines(lines);
}

// A default pilot file with line `item` replaced.
inline QByteArray pilot_file_with(int item, const QByteArray& line)
{
    return vrk::testing::with_line(default_pilot_file(), item, line);
}

// Each test function starts with a main window whose pilot editor is open, and an empty folder.
class EditorTest : public QObject {
protected:
    void start();
    void finish();

    PilotEditor& editor() const { return *m_window->windows().pilot_editor.existing(); }
    void open_editor();
    QWidget* window_named(const QString& name);
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString m_start_folder;
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

inline void EditorTest::start()
{
    QVERIFY(m_dir.isValid());
    m_start_folder = QDir::currentPath();
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    open_editor();
}

inline void EditorTest::finish()
{
    m_window.reset();
    m_desktop.reset();
    drop_discarded_windows();
    QLocale::setDefault(QLocale::system());
    QDir::setCurrent(m_start_folder);
    for (const QString& name :
         QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFileInfo(path(name)).isDir() ? QDir(path(name)).removeRecursively()
                                      : QFile::remove(path(name));
}

inline void EditorTest::open_editor()
{
    click(m_window.get(), QStringLiteral("Create/edit Pilot"));
    QVERIFY(m_window->windows().pilot_editor.existing());
    QVERIFY(QTest::qWaitForWindowExposed(&editor()));
}

inline QWidget* EditorTest::window_named(const QString& name)
{
    DataWindows& windows = m_window->windows();
    if (name == u"Form3")
        return &windows.secret_options.get();
    if (name == u"Form4")
        return &windows.photo.get();
    return &editor();
}

} // namespace pilot_test
