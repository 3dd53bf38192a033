// SPDX-License-Identifier: MIT
#ifndef ORV_TEST_LOGCAPTURE_H
#define ORV_TEST_LOGCAPTURE_H

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

// Records what is logged while it lives, and passes everything on.
class LogCapture
{
public:
    // Holds copies, because the category in a message context is a bare pointer that need not
    // outlive the handler call.
    struct Message
    {
        QtMsgType type;
        QByteArray category;
        QString text;
    };

    // One at a time.
    LogCapture()
    {
        Q_ASSERT(!s_current);
        // Set before the handler is installed, since handler() uses s_current without a null
        // check. The destructor undoes the two in the opposite order for the same reason.
        s_current = this;
        m_previous = qInstallMessageHandler(handler);
    }

    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    // Texts of one level and category, in order.
    QStringList texts(QtMsgType type, const char *category) const
    {
        QStringList list;
        // QByteArray compares the category by its characters, so the caller's string need not be
        // the same pointer.
        for (const Message &m : messages)
            if (m.type == type && m.category == category)
                list << m.text;
        return list;
    }

    QStringList startingWith(QtMsgType type, const char *category, const QString &prefix) const
    {
        QStringList list;
        const QStringList all = texts(type, category);
        for (const QString &t : all)
            if (t.startsWith(prefix))
                list << t;
        return list;
    }

    // Forgets what was recorded so far; capturing goes on, so a test can look at one step at a
    // time.
    void clear() { messages.clear(); }

    QList<Message> messages;

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        LogCapture *c = s_current;
        c->messages.append({type, QByteArray(context.category), text});
        if (c->m_previous)
            c->m_previous(type, context, text);
    }

    QtMessageHandler m_previous = nullptr;
    // A Qt message handler is a plain function with no user data, so the static handler() finds
    // its object through this pointer.
    static inline LogCapture *s_current = nullptr;
};

#endif // ORV_TEST_LOGCAPTURE_H
