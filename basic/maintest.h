// SPDX-License-Identifier: MIT
#ifndef MAINTEST_H
#define MAINTEST_H

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include "expect.h"
#include "weblogdatabase.h"

class Post;
class User;

// Where the scenario connects to; the defaults open the SQLite file in the
// current directory.
struct ConnectionSettings
{
    QString driver = QStringLiteral("QSQLITE");
    QString hostName = QStringLiteral("127.0.0.1");
    int port = -1; // -1 keeps the driver's default port
    QString databaseName = QStringLiteral("orv_tst_basic");
    QString userName = QStringLiteral("root");
    QString password = QStringLiteral("pebblorax");
};

class MainTest : public QObject
{
    Q_OBJECT

public:
    explicit MainTest(QObject *parent = nullptr);

    void setConnectionSettings(const ConnectionSettings &settings);
    ConnectionSettings connectionSettings() const;

private Q_SLOTS:
    void initTestCase();

    void dataScheema();
    void createUser();
    void createPost();
    void createPost2();
    void selectPublicts();
    void join();
    void selectPosts();
    void selectScoreAverage();
    void selectFirst();
    void selectPostsWithoutTitle();
    void selectPostIds();
    void updatePostOnTheFly();
    void testDate();
    void selectWithInvalidRelation();
    void modifyPost();
    void emptyDatabase();

    void cleanupTestCase();

private:
    WeblogDatabase db;
    int postId = 0;
    // Both rows live in table sets that release them on their own (cleanUp(),
    // self-deleting queries); the guards tell whether they still exist.
    QPointer<Post> post;
    QPointer<User> user;

    ConnectionSettings settings;
};

#endif // MAINTEST_H
