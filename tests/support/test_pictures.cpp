/*
 * Makes test images by running an external converter and gives back an error text, or nothing on
 * success. The program is looked up on each call, and its absence yields the same text whether
 * asked about beforehand or met while drawing.
 */
#include "test_pictures.h"

#include "test_programs.h"

#include <QProcess>

namespace vrk::testing {

std::optional<QString> pictures_missing()
{
    if (!installed_program(QStringLiteral("convert")))
        return QStringLiteral("ImageMagick's convert is not installed");
    return std::nullopt;
}

std::optional<QString> make_picture(const QString& path, QSize size, const QString& format)
{
    const auto convert = installed_program(QStringLiteral("convert"));
    if (!convert)
        return pictures_missing();
    // A plasma does not pack away to nothing, so a file cut short loses pixels, not padding.
    QStringList arguments = {QStringLiteral("-size"),
                             QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                             QStringLiteral("plasma:fractal")};
    // The prefix before the path sets the format, whatever the file name ends in. "PCX24" is this
    // function's own name, so it has to be turned into "PCX:" plus a colour type.
    if (format == u"PCX")
        arguments << QStringLiteral("-colors") << QStringLiteral("200") << QStringLiteral("-type")
                  << QStringLiteral("palette") << QStringLiteral("PCX:") + path;
    else if (format == u"PCX24")
        arguments << QStringLiteral("-type") << QStringLiteral("truecolor")
                  << QStringLiteral("PCX:") + path;
    else
        arguments << format + u':' + path;
    QProcess process;
    process.start(*convert, arguments);
    const ProgramRun run = finish_run(process, 60000);
    // A run longer than a minute gives -2 and one ended by a signal -1, so both are reported here
    // too.
    if (run.exit_code != 0)
        return QStringLiteral("convert %1: %2").arg(arguments.join(u' '), run.err);
    return std::nullopt;
}

} // namespace vrk::testing
