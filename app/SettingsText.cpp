#include "SettingsText.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace SettingsText {

namespace {

QLocale numberLocale(QLocale locale)
{
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

std::optional<double> toNumber(const QString &text, const QLocale &locale = QLocale::system())
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = numberLocale(locale).toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

std::optional<bool> toBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto number = toNumber(trimmed))
        return *number != 0;
    return std::nullopt;
}

QString fromBool(bool value)
{
    return value ? u"True"_s : u"False"_s;
}

std::optional<float> toSingle(const QString &text, const QLocale &locale)
{
    const auto number = toNumber(text, locale);
    if (!number || std::fabs(*number) > 3.402823466e38)
        return std::nullopt;
    return float(*number);
}

QString fromSingle(float value, const QLocale &locale)
{
    if (value == 0)
        return u"0"_s;
    // Western digits and a plain minus sign, with only the decimal separator the
    // locale's: some locales write their own digits and put a direction mark before
    // the sign, a form that the same locale then fails to read back.
    QString text = QLocale::c().toString(double(value), 'G', 7);
    text.replace(QLatin1Char('.'), locale.decimalPoint());
    return text;
}

std::optional<qint32> toColor(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    // The unsigned form of a value (4294967295 for -1) reads back as the same bits.
    if (!ok || value < -2147483648LL || value > 4294967295LL)
        return std::nullopt;
    return qint32(quint32(value & 0xFFFFFFFFLL));
}

QString fromColor(qint32 value)
{
    return QString::number(value);
}

} // namespace SettingsText
