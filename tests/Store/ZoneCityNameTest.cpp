#include "Store/ZoneCityName.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace velmora;

// Clock cities are named in the interface language; a zone that is no city
// keeps its identifier's last piece.
TEST(ZoneCityName, NamesTheCityInTheLanguage)
{
    struct Case {
        const char* zone;
        QString english;
        QString bulgarian;
    };
    const Case cases[] = {
        {"Europe/London", "London", "Лондон"},
        {"America/New_York", "New York", "Ню Йорк"},
        {"Asia/Tokyo", "Tokyo", "Токио"},
        {"America/Argentina/Buenos_Aires", "Buenos Aires", "Буенос Айрес"},
        {"UTC", "UTC", "UTC"},
        {"Nowhere/Far_Away", "Far Away", "Far Away"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(zoneCityName(QString::fromLatin1(c.zone), QLocale(QLocale::English, QLocale::UnitedStates)),
                  c.english);
        EXPECT_EQ(zoneCityName(QString::fromLatin1(c.zone), QLocale(QLocale::Bulgarian, QLocale::Bulgaria)),
                  c.bulgarian);
    }
}
