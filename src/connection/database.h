#ifndef ORV_DATABASE_H
#define ORV_DATABASE_H

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include "defines.h"
#include "databasemodel.h"

namespace Orv {

class DatabasePrivate;
class SqlGeneratorBase;
class TableSetBase;
class Table;

class ORV_EXPORT Database : public QObject
{
    Q_OBJECT

public:
    explicit Database(QObject *parent = nullptr);
    Database(const Database &other);
    explicit Database(const QSqlDatabase &other);
    ~Database() override;

    bool open();
    bool open(bool updateDatabase);
    void close();

    QSqlQuery exec(QString sql);

    int saveChanges(bool cleanUp = false);
    void cleanUp();

    // Transactions opened here are known to saveChanges(), which then leaves the
    // commit or rollback to the caller.
    bool transaction();
    bool commit();
    bool rollback();

    QString databaseName() const;
    QString hostName() const;
    int port() const;
    QString userName() const;
    QString password() const;
    QString connectionName() const;
    QString driver() const;

    DatabaseModel model() const;
    QString tableName(QString className);

    SqlGeneratorBase *sqlGenertor() const;
    QSqlDatabase database();

public Q_SLOTS:
    void setDatabaseName(QString databaseName);
    void setHostName(QString hostName);
    void setPort(int port);
    void setUserName(QString userName);
    void setPassword(QString password);
    void setConnectionName(QString connectionName);
    void setDriver(QString driver);

protected:
    virtual void databaseUpdated(QString oldVersion, QString newVersion);

private:
    void add(TableSetBase *t);

    DatabasePrivate *d_ptr;
    Q_DECLARE_PRIVATE(Database)

    friend class TableSetBase;
    friend class Table;
};

} // namespace Orv

#endif // ORV_DATABASE_H
