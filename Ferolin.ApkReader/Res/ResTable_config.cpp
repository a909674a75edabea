/*
 * Builds the locale text of a configuration: trimNul strips the NUL padding from the two-character
 * language and country, and GetLocal joins what remains.
 */
#include "Ferolin.ApkReader/Res/ResTable_config.h"

namespace Ferolin::ApkReader::Res {

namespace {

QString trimNul(const std::array<char16_t, 2>& chars)
{
    QString text(reinterpret_cast<const QChar*>(chars.data()), qsizetype(chars.size()));
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() == 0)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() == 0)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString ResTable_config::GetLocal() const
{
    const QString lang = trimNul(language);
    const QString ctry = trimNul(country);
    // A country without a language stands alone, so no text begins or ends with the joining
    // hyphen.
    if (lang.isEmpty())
        return ctry;
    if (ctry.isEmpty())
        return lang;
    return lang + QLatin1Char('-') + ctry;
}

} // namespace Ferolin::ApkReader::Res
