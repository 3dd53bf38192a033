// SPDX-License-Identifier: MIT
// The dialects' codecs apart from a connection: literals that follow the local time
// zone in force, a dialect of the application that brings no codec of its own, and
// one that gives a type an entry of its own.

#include <QtCore/QDateTime>
#include <QtCore/QUuid>
#include <QtCore/QtNumeric>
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

// A value type of the application: an amount in cents.
struct Cents
{
    qint64 value = 0;
};
Q_DECLARE_METATYPE(Cents)

namespace {

// Uuids without braces, made lower case by the server; the rest as SQLite has it.
class PlainUuid : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("char(36)"); }
    QString placeholder(const QVariant &) const override { return QStringLiteral("lower(?)"); }
    QVariant bound(const QVariant &v) const override { return v.toUuid().toString(QUuid::WithoutBraces); }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
};

// Cents as their integer.
class CentsCodec : public SqlTypeCodec
{
public:
    using SqlTypeCodec::SqlTypeCodec;
    QString columnType(FieldModel *) const override { return QStringLiteral("integer"); }
    QString storeError(const QVariant &) const override { return QString(); }
    QVariant bound(const QVariant &v) const override { return QVariant(qlonglong(v.value<Cents>().value)); }
    QString literal(const QVariant &v) const override { return codec()->boundLiteral(v); }
    QVariant read(const QVariant &value, int) const override
    {
        return value.isNull() ? QVariant() : QVariant::fromValue(Cents{value.toLongLong()});
    }
};

class ApplicationCodec : public SqliteCodec
{
public:
    // How the application's type is registered: not at all, by a function that
    // claims it, or by its id, which is past Qt's own types.
    enum CentsEntry { NoCents, CentsClaimed, CentsById };
    explicit ApplicationCodec(const SqlGeneratorBase *generator, CentsEntry cents)
        : SqliteCodec(generator)
    {
        setTypeCodec({QMetaType::QUuid}, new PlainUuid(this));
        if (cents == CentsClaimed)
            setTypeCodec([](int metaType) { return metaType == qMetaTypeId<Cents>(); },
                         new CentsCodec(this));
        else if (cents == CentsById)
            setTypeCodec({qMetaTypeId<Cents>()}, new CentsCodec(this));
    }
};

class ApplicationGenerator : public SqliteGenerator
{
public:
    explicit ApplicationGenerator(ApplicationCodec::CentsEntry cents)
    {
        setCodec(new ApplicationCodec(this, cents));
    }
};

} // namespace

class tst_Codec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void literalsFollowZoneChange_data();
    void literalsFollowZoneChange();
    void withoutCodec();
    void entryOfOneType_data();
    void entryOfOneType();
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

// An entry registered for one type is all of that type, its literal made of what it
// binds; every other type stays as the dialect has it, and a type of the
// application is refused until an entry claims it.
void tst_Codec::entryOfOneType_data()
{
    QTest::addColumn<int>("cents");
    QTest::newRow("claimed by a function") << int(ApplicationCodec::CentsClaimed);
    QTest::newRow("registered by its id") << int(ApplicationCodec::CentsById);
}

void tst_Codec::entryOfOneType()
{
    QFETCH(int, cents);
    const QUuid uuid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    const QVariant value = QVariant::fromValue(Cents{1234});
    FieldModel uuidField;
    uuidField.name = QStringLiteral("id");
    uuidField.type = QVariant::Uuid;
    FieldModel intField;
    intField.name = QStringLiteral("n");
    intField.type = QVariant::Int;
    FieldModel centsField;
    centsField.name = QStringLiteral("price");
    centsField.type = QVariant::Type(qMetaTypeId<Cents>());

    ApplicationGenerator without(ApplicationCodec::NoCents);
    QString error;
    QVERIFY(!without.bindValue(value, &error).isValid());
    QCOMPARE(error, QStringLiteral("cannot store a value of type Cents: this database has no form for it"));
    QCOMPARE(without.fieldType(&centsField), QString());
    QCOMPARE(without.escapeValue(value), QString());

    ApplicationGenerator g{ApplicationCodec::CentsEntry(cents)};
    QCOMPARE(g.fieldType(&uuidField), QStringLiteral("char(36)"));
    QCOMPARE(g.placeholder(QVariant(uuid)), QStringLiteral("lower(?)"));
    error.clear();
    QCOMPARE(g.bindValue(QVariant(uuid), &error), QVariant(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")));
    QVERIFY(error.isEmpty());
    QCOMPARE(g.escapeValue(QVariant(uuid)), QStringLiteral("lower('6f9619ff-8b86-d011-b42d-00c04fc964ff')"));
    QCOMPARE(g.codec()->typeCodec(QMetaType::QUuid)->base()->columnType(&uuidField), QStringLiteral("text"));

    QCOMPARE(g.fieldType(&intField), QStringLiteral("integer"));
    QCOMPARE(g.escapeValue(QVariant(QStringLiteral("it's"))), QStringLiteral("'it''s'"));
    QCOMPARE(g.storeError(QVariant(qQNaN())), QStringLiteral("SQLite cannot store NaN: it would keep NULL instead"));

    QCOMPARE(g.fieldType(&centsField), QStringLiteral("integer"));
    QCOMPARE(g.bindValue(value, &error), QVariant(qlonglong(1234)));
    QVERIFY(error.isEmpty());
    QCOMPARE(g.escapeValue(value), QStringLiteral("1234"));
    QCOMPARE(g.readValue(QVariant(qlonglong(99)), qMetaTypeId<Cents>()).value<Cents>().value, qint64(99));
}

ORV_TEST_MAIN(tst_Codec)

#include "tst_codec.moc"
