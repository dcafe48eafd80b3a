#include "test_programs.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace vrk::testing {

QString test_program(const QString& name)
{
    return QDir(qEnvironmentVariable("VRK_TEST_BIN")).filePath(name);
}

void install_stand_in(const QString& path)
{
    QFile::remove(path);
    QVERIFY(QFile::copy(test_program(QStringLiteral("stand_in_tool")), path));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace vrk::testing
