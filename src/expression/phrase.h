// SPDX-License-Identifier: MIT
// The whole expression layer in one include: nodes, lists, conditions and field handles.
#ifndef ORV_PHRASE_H
#define ORV_PHRASE_H

// Every phrase class: the expression trees that conditions, field lists, orderings
// and assignments of a query are built of.

#include "defines.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QStringList>
#include <QtCore/QUuid>
#include <QtCore/QVariant>

#include <initializer_list>
#include <utility>

#include "phrasedata.h"
#include "phraselist.h"
#include "assignmentphrase.h"
#include "conditionalphrase.h"
#include "abstractfieldphrase.h"
#include "fieldphrase.h"

#endif // ORV_PHRASE_H
