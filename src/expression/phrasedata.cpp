// SPDX-License-Identifier: MIT
// The expression node: making, sharing and releasing it, and its field form.
#include "phrasedata.h"

#include <QtCore/QVarLengthArray>

#include <atomic>

namespace Orv {

// Implements the counted nodes of the expression trees and the list type that holds them. A new
// node starts with one reference, which belongs to its creator, and takes one more on each child.
// The last release() deletes a node, and its destructor then gives the children back.
// PhraseDataList joins the same count with one reference per entry. A process-wide total follows
// construction and destruction.
static std::atomic<qint64> s_liveNodes{0};

PhraseData::PhraseData()
    : className(""), fieldName(""), type(Field), left(nullptr), right(nullptr),
      operatorCond(NotAssign), isNot(false), parents(1)
{
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

// Both names are kept as bare pointers, so the strings must outlive the node.
PhraseData::PhraseData(const char *className, const char *fieldName)
    : className(className), fieldName(fieldName), type(Field), left(nullptr), right(nullptr),
      operatorCond(NotAssign), isNot(false), parents(1)
{
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

PhraseData::PhraseData(PhraseData *l, Condition o)
    : className(nullptr), fieldName(nullptr), type(WithoutOperand), left(l), right(nullptr),
      operatorCond(o), isNot(false), parents(1)
{
    addRef(l);
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

// The caller keeps its own references on l and r and still has to release them. One fresh node
// passed as both sides goes from 1 to 3.
PhraseData::PhraseData(PhraseData *l, Condition o, PhraseData *r)
    : className(nullptr), fieldName(nullptr), type(WithOther), left(l), right(r),
      operatorCond(o), isNot(false), parents(1)
{
    addRef(l);
    addRef(r);
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

PhraseData::PhraseData(PhraseData *l, Condition o, QVariant v)
    : className(nullptr), fieldName(nullptr), type(WithVariant), left(l), right(nullptr),
      operand(std::move(v)), operatorCond(o), isNot(false), parents(1)
{
    addRef(l);
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

PhraseData::~PhraseData()
{
    // Children whose last holder this was go too; walked with a work list rather
    // than recursion, since where() chains can be arbitrarily deep.
    QVarLengthArray<PhraseData *, 16> pending;
    if (left)
        pending.append(left);
    if (right)
        pending.append(right);
    left = right = nullptr;

    while (!pending.isEmpty()) {
        PhraseData *d = pending.last();
        pending.removeLast();
        // True while other holders remain. A child that is both left and right is queued twice:
        // with a count of 2, the first pass leaves 1 and moves on, the second reaches 0 and
        // deletes it.
        if (d->parents.deref())
            continue;
        if (d->left)
            pending.append(d->left);
        if (d->right)
            pending.append(d->right);
        // The grandchildren are queued by now; with the links left in place, the destructor of d
        // would release them a second time.
        d->left = d->right = nullptr;
        delete d;
    }

    s_liveNodes.fetch_sub(1, std::memory_order_relaxed);
}

PhraseData *PhraseData::operator=(PhraseData *other)
{
    addRef(other);
    return other;
}

PhraseData &PhraseData::operator=(PhraseData &other)
{
    addRef(&other);
    return other;
}

QString PhraseData::toString() const
{
    return QStringLiteral("[%1].%2")
        .arg(QLatin1String(className))
        .arg(QLatin1String(fieldName));
}

// Holders call these before they release a node; the node itself gives its
// children back, so there is nothing left to do here.
void PhraseData::cleanUp()
{
}

void PhraseData::cleanUp(PhraseData *d)
{
    Q_UNUSED(d)
}

void PhraseData::addRef(PhraseData *d)
{
    if (d)
        d->parents.ref();
}

void PhraseData::release(PhraseData *d)
{
    if (!d)
        return;
    if (!d->parents.deref())
        delete d;
}

qint64 PhraseData::liveCount()
{
    return s_liveNodes.load(std::memory_order_relaxed);
}

// PhraseDataList

PhraseDataList::PhraseDataList()
{
}

// The base starts empty because append() both adds and counts each entry.
PhraseDataList::PhraseDataList(const PhraseDataList &other)
    : QList<PhraseData *>()
{
    for (PhraseData *d : other)
        append(d);
}

PhraseDataList::~PhraseDataList()
{
    for (PhraseData *d : qAsConst(*this)) {
        d->cleanUp();
        PhraseData::release(d);
    }
}

void PhraseDataList::append(PhraseData *d)
{
    PhraseData::addRef(d);
    QList<PhraseData *>::append(d);
}

void PhraseDataList::append(QList<PhraseData *> &list)
{
    for (PhraseData *d : qAsConst(list))
        PhraseData::addRef(d);
    // The qualified call adds the pointers without counting them again.
    QList<PhraseData *>::append(list);
}

} // namespace Orv
