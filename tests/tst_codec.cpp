// SPDX-License-Identifier: MIT
// The dialects' codecs apart from a connection: literals that follow the local time
// zone in force, and a dialect of the application that brings no codec of its own.

#include <QtCore/QDateTime>
#include <QtTest/QtTest>

#include <time.h>

#include <orv/postgresqlgenerator.h>
#include <orv/sqlcodec.h>
#include <orv/sqlitegenerator.h>
#include <orv/tablemodel.h>

#include "serverconfig.h"

using namespace Orv;

namespace {

// Sets TZ for the life of the object, and puts back what was there.
class ZoneScope
{
public:
    explicit ZoneScope(const QByteArray &zone) : previous(qgetenv("TZ")), hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        set(zone);
    }
    ~ZoneScope()
    {
        if (hadZone)
            set(previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    void set(const QByteArray &zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    QByteArray previous;
    bool hadZone;
};

// A dialect of an application that writes its own statements and gives no codec.
class BareGenerator : public SqlGeneratorBase
{
public:
    using SqlGeneratorBase::SqlGeneratorBase;
};

} // namespace

class tst_Codec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void literalsFollowZoneChange_data();
    void literalsFollowZoneChange();
    void withoutCodec();
};

void tst_Codec::literalsFollowZoneChange_data()
{
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("inUtc");
    QTest::addColumn<QString>("inCentralEurope");
    // 02:30 on the last Sunday of October comes twice in central Europe; the first
    // is summer time. The zone without transitions is asked first, so that what it
    // learnt of its offsets is there when the zone changes.
    QTest::newRow("sqlite") << "sqlite" << "'2021-10-31T02:30:00'" << "'2021-10-31T02:30:00+02:00'";
    QTest::newRow("psql") << "psql" << "'2021-10-31 02:30:00Z'" << "'2021-10-31 02:30:00+02:00'";
}

// What one zone taught of the stretches of one offset holds for that zone only:
// after a change of TZ in the process, the same wall-clock time of the hour that
// repeats gets the offset that tells its moment from the other.
void tst_Codec::literalsFollowZoneChange()
{
    QFETCH(QString, dialect);
    QFETCH(QString, inUtc);
    QFETCH(QString, inCentralEurope);
    QScopedPointer<SqlGeneratorBase> g(dialect == QLatin1String("sqlite")
                                               ? static_cast<SqlGeneratorBase *>(new SqliteGenerator)
                                               : new PostgreSqlGenerator);
    ZoneScope zone("UTC0");
    QCOMPARE(g->escapeValue(QDateTime(QDate(2021, 10, 31), QTime(2, 30))), inUtc);

    zone.set("CET-1CEST,M3.5.0,M10.5.0/3");
    const QDateTime summer = QDateTime(QDate(2021, 10, 31), QTime(0, 30), Qt::UTC).toLocalTime();
    QCOMPARE(summer.time(), QTime(2, 30));
    QCOMPARE(g->escapeValue(summer), inCentralEurope);
    QString error;
    // The text bound is the literal's.
    QCOMPARE(g->bindValue(summer, &error).toString(), inCentralEurope.mid(1, inCentralEurope.size() - 2));
    QVERIFY(error.isEmpty());
}

// A generator given no codec stores no type: its schema fails instead of making
// columns of no type, and its values are those of the common codec.
void tst_Codec::withoutCodec()
{
    BareGenerator g;
    QVERIFY(g.codec());
    FieldModel field;
    field.name = QStringLiteral("value");
    field.type = QVariant::Int;
    QCOMPARE(g.fieldType(&field), QString());
    QCOMPARE(g.escapeValue(QVariant(42)), QStringLiteral("42"));
    QCOMPARE(g.escapeValue(QVariant(QStringLiteral("it's"))), QStringLiteral("'it''s'"));
    QCOMPARE(g.placeholder(QVariant(1.5)), QStringLiteral("?"));
    QCOMPARE(g.resultColumn(QStringLiteral("t.value"), &field), QStringLiteral("t.value"));
}

ORV_TEST_MAIN(tst_Codec)

#include "tst_codec.moc"
