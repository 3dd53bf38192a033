// SPDX-License-Identifier: MIT
// ChangeLogTable: the rows of the change log, each holding a recorded schema as JSON.
#ifndef ORV_CHANGELOGTABLE_H
#define ORV_CHANGELOGTABLE_H

#include <QtCore/QString>

#include "defines.h"
#include "phrase.h"
#include "table.h"

namespace Orv {

/// \brief A row of the change-log table "__change_logs": one schema version as JSON.
///
/// Every database has this table; Database::open() reads the newest row that
/// its database class wrote (the class name is in owner, so several classes
/// may share one database) and writes one after each migration.
class ORV_EXPORT ChangeLogTable : public Table
{
    Q_OBJECT

    ORV_PRIMARY_AUTO_INCREMENT(id)
    ORV_DECLARE_FIELD(int, id, id, setId)
    ORV_DECLARE_FIELD(QString, data, data, setData)
    ORV_DECLARE_FIELD(QString, version, version, setVersion)
    ORV_DECLARE_FIELD(QString, owner, owner, setOwner)

public:
    /// A new change-log row owned by \a tableSet.
    explicit ChangeLogTable(QObject *tableSet = nullptr);
};

} // namespace Orv

#endif // ORV_CHANGELOGTABLE_H
