/*
 * Checks how a list of health metrics is turned into comma-separated text and back, with the
 * clean-up of doubtful text done on the decoding side.
 */
#include "Shell/Widget/WidgetChoice.h"

#include <gtest/gtest.h>

using namespace velmora;
using namespace velmora::app;

namespace {

using M = HealthMetric;

} // namespace

TEST(WidgetChoice, DecodingKeepsKnownNamesInCanonicalOrderWithoutRepeats)
{
    struct Case {
        const char* text;
        QList<HealthMetric> metrics;
    };
    // In the first row the empty and unknown names and the second "latency" drop out, and
    // freeSpace moves to the front. Names must match exactly: a leading space or a capital letter
    // makes them unknown.
    const Case cases[] = {
        {"latency,freeSpace,,bogus,latency", {M::freeSpace, M::latency}},
        {"freeSpace,ssdTemperature,battery,latency", {M::freeSpace, M::ssdTemperature, M::battery, M::latency}},
        {"crashes,autoStart,startup,latency,battery,ssdWear,ssdTemperature,freeSpace",
         {M::freeSpace, M::ssdTemperature, M::ssdWear, M::battery, M::latency, M::startup, M::autoStart, M::crashes}},
        {"", {}},
        {",,,", {}},
        {" latency", {}},
        {"Latency", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WidgetChoice::decode(QString::fromUtf8(c.text)), c.metrics);
    }
    // Encoding keeps the order it is given and does not sort.
    EXPECT_EQ(WidgetChoice::encode({M::latency, M::freeSpace}), QStringLiteral("latency,freeSpace"));
    EXPECT_EQ(WidgetChoice::encode({}), QString());
}
