// The pilot editor's rules on any text: no crash, and a replacement is final (the rule run on
// its own replacement leaves it alone), as the boxes rely on.
#include "pilot_rules/field_rules.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const double value = vrk::leading_number_value(text);
    check(!std::isnan(value));

    for (const vrk::RangeRule& rule :
         {vrk::RangeRule{9, std::nullopt}, vrk::RangeRule{400, -400}, vrk::RangeRule{16, 1}}) {
        const std::optional<QString> replaced = vrk::range_rule_replacement(text, rule);
        if (!replaced)
            continue;
        check(*replaced == QString::number(rule.upper) ||
              (rule.lower && *replaced == QString::number(*rule.lower)));
        check(!vrk::range_rule_replacement(*replaced, rule));
    }

    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        const std::optional<QString> replaced =
            vrk::whole_number_rule_replacement(text, 100, locale);
        if (replaced) {
            check(*replaced == QStringLiteral("100"));
            check(!vrk::whole_number_rule_replacement(*replaced, 100, locale));
        }
    }
    return 0;
}
