#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace velmora::test {

// The bytes of tests/fixtures/mail/<name>; fails the test when missing.
inline QByteArray mailFixture(const QString& name)
{
    QFile file(qEnvironmentVariable("QUENFOLD_SOURCE_DIR") + QStringLiteral("/tests/fixtures/mail/") + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "missing fixture " << name.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace velmora::test
