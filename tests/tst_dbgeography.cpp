// SPDX-License-Identifier: MIT
// The geography value's text form, through which it is stored where an engine has
// no geography type of its own.
#include <QtTest/QtTest>

#include <orv/dbgeography.h>

#include "serverconfig.h"

using Orv::DbGeography;

class tst_DbGeography : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data();
    void text();
    void fromGeographyVariant();
    void invalidText();
};

void tst_DbGeography::text_data()
{
    QTest::addColumn<double>("longitude");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << 12.5 << -3.0 << "12.5,-3";
    // Six significant digits would move the point by up to a hundred metres.
    QTest::newRow("every digit") << 13.404954123 << 52.520008 << "13.404954123,52.520008";
    QTest::newRow("shortest of a double") << 0.1 << -179.99999999999997 << "0.1,-179.99999999999997";
}

void tst_DbGeography::text()
{
    QFETCH(double, longitude);
    QFETCH(double, latitude);
    QFETCH(QString, text);

    DbGeography g;
    g.setLongitude(longitude);
    g.setLatitude(latitude);
    const QVariant v = g;
    QCOMPARE(v.userType(), int(QMetaType::QString));
    QCOMPARE(v.toString(), text);
    const DbGeography back(v);
    QCOMPARE(back.longitude(), longitude);
    QCOMPARE(back.latitude(), latitude);
}

// QVariant::toString() has nothing for a variant of the value itself.
void tst_DbGeography::fromGeographyVariant()
{
    DbGeography g;
    g.setLongitude(-122.4194155);
    g.setLatitude(37.7749295);
    const DbGeography copy{QVariant::fromValue(g)};
    QCOMPARE(copy.longitude(), -122.4194155);
    QCOMPARE(copy.latitude(), 37.7749295);
}

void tst_DbGeography::invalidText()
{
    QTest::ignoreMessage(QtWarningMsg, "Input value for DbGeography is invalid: 1,2,3");
    const DbGeography g{QVariant(QStringLiteral("1,2,3"))};
    QCOMPARE(g.longitude(), 0.0);
    QCOMPARE(g.latitude(), 0.0);
}

ORV_TEST_MAIN(tst_DbGeography)

#include "tst_dbgeography.moc"
