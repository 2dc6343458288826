#include "Store/ZoneCityName.h"

#include <QStringList>

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>
#include <unicode/unistr.h>

#include <memory>

namespace velmora {

namespace {

QString lastPiece(const QString& zoneId)
{
    const QStringList pieces = zoneId.split(u'/', Qt::SkipEmptyParts);
    QString city = pieces.isEmpty() ? zoneId : pieces.constLast();
    return city.replace(u'_', u' ');
}

} // namespace

QString zoneCityName(const QString& zoneId, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale(locale.name().toUtf8().constData());
    const std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !names)
        return lastPiece(zoneId);
    const icu::UnicodeString id(reinterpret_cast<const char16_t*>(zoneId.utf16()), int32_t(zoneId.size()));
    // The names are kept under the canonical identifier: an alias such as
    // America/Argentina/Buenos_Aires finds them under America/Buenos_Aires.
    icu::UnicodeString canonical;
    UBool isSystem = false;
    UErrorCode canonicalStatus = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, isSystem, canonicalStatus);
    icu::UnicodeString city;
    names->getExemplarLocationName(U_SUCCESS(canonicalStatus) ? canonical : id, city);
    // Zones that are no city (UTC, Etc/GMT+3) have no exemplar name.
    if (city.isBogus() || city.isEmpty())
        return lastPiece(zoneId);
    return QString(reinterpret_cast<const QChar*>(city.getBuffer()), city.length());
}

} // namespace velmora
