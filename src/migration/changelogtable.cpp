// SPDX-License-Identifier: MIT
// The change-log row class.
#include "changelogtable.h"

namespace Orv {

ChangeLogTable::ChangeLogTable(QObject *tableSet)
    : Table(tableSet), m_id(0)
{
}

} // namespace Orv
