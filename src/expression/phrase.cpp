/*
 * Builds query expressions as trees of reference-counted PhraseData nodes, without evaluating
 * them. A field handle holds a leaf node; its operators go through withConstant() or straight to a
 * ConditionalPhrase or AssignmentPhrase constructor, which wraps the operand nodes in a new
 * parent. A node starts with one reference for the handle that created it, counts one more on each
 * child, and gives those back when it is destroyed. Handles that share a node add a reference and
 * release it at their end, so a subtree lives as long as one holder is left.
 */
#include "phrase.h"

#include <QtCore/QVarLengthArray>

#include <atomic>

namespace Orv {

// Raised once by each PhraseData constructor and lowered once by the destructor. Relaxed order is
// enough, since no other data is published through this number.
static std::atomic<qint64> s_liveNodes{0};

// The names are empty strings here, while the constructors for inner nodes leave them null.
PhraseData::PhraseData()
    : className(""), fieldName(""), type(Field), left(nullptr), right(nullptr),
      operatorCond(NotAssign), isNot(false), parents(1)
{
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

// A leaf of the tree. The count starts at 1 on behalf of the creator, which therefore stores the
// pointer without calling addRef().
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
    // The node now shares its child with whoever passed it: a field node held by one handle goes
    // from 1 to 2 and outlives that handle.
    addRef(l);
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

// The same node may stand on both sides, as in a comparison of a column with itself; it is then
// counted twice here and given back twice by the destructor.
PhraseData::PhraseData(PhraseData *l, Condition o, PhraseData *r)
    : className(nullptr), fieldName(nullptr), type(WithOther), left(l), right(r),
      operatorCond(o), isNot(false), parents(1)
{
    addRef(l);
    addRef(r);
    s_liveNodes.fetch_add(1, std::memory_order_relaxed);
}

// The constant is taken by value and moved into the node, so later changes to the caller's variant
// do not reach the tree.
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
    // From here on the work list alone stands for the references this node held on its children.
    left = right = nullptr;

    // With children A (count 1) and B (count 2), B is taken first, drops to 1 and stays; A drops
    // to 0, queues its own children and is deleted. The order does not matter, because each entry
    // stands for exactly one reference.
    while (!pending.isEmpty()) {
        PhraseData *d = pending.last();
        pending.removeLast();
        Q_ASSERT(d->parents > 0);
        // Somebody else still holds this node, so it stays together with everything below it.
        if (--d->parents)
            continue;
        // The grandchildren have to be queued before the delete, as the pointers to them are gone
        // afterwards.
        if (d->left)
            pending.append(d->left);
        if (d->right)
            pending.append(d->right);
        // Detached from its children, the node runs this destructor with nothing to walk, so the
        // nesting stays one level deep however long the chain is. Left in place, the children
        // would also be released twice.
        d->left = d->right = nullptr;
        delete d;
    }

    // Each node deleted in the loop subtracts itself in its own destructor call, so only this one
    // is counted here.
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

// Meant for field nodes: class Post and field id give [Post].id. Inner nodes have null names and
// give only the brackets and the dot.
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

// Null is accepted, so an empty condition can become an operand and simply leaves that side of the
// new node null.
void PhraseData::addRef(PhraseData *d)
{
    if (d)
        ++d->parents;
}

// The caller must own one reference and must not use its pointer afterwards unless another holder
// is known, since the last release deletes the node and may take the whole subtree with it.
void PhraseData::release(PhraseData *d)
{
    if (!d)
        return;
    Q_ASSERT(d->parents > 0);
    if (--d->parents == 0)
        delete d;
}

// A snapshot: with other threads building or freeing nodes, the number may be outdated as soon as
// it is returned.
qint64 PhraseData::liveCount()
{
    return s_liveNodes.load(std::memory_order_relaxed);
}

// PhraseDataList

PhraseDataList::PhraseDataList()
{
}

// Starts from an empty base and goes through append(), so that each entry gets a reference for
// this list. Copying the base list would duplicate the pointers uncounted, and both destructors
// would release them.
PhraseDataList::PhraseDataList(const PhraseDataList &other)
    : QList<PhraseData *>()
{
    for (PhraseData *d : other)
        append(d);
}

PhraseDataList::~PhraseDataList()
{
    // qAsConst keeps the loop from detaching, which would copy the pointer array if it is shared.
    for (PhraseData *d : qAsConst(*this)) {
        d->cleanUp();
        PhraseData::release(d);
    }
}

// Hides the append() of QList so that storing and counting go together; the destructor gives the
// reference back. The node must not be null, because the destructor calls a member on each entry.
void PhraseDataList::append(PhraseData *d)
{
    PhraseData::addRef(d);
    QList<PhraseData *>::append(d);
}

void PhraseDataList::append(QList<PhraseData *> &list)
{
    // The source list keeps its own references. A node that occurs twice is counted twice,
    // matching the one release per entry in the destructor.
    for (PhraseData *d : qAsConst(list))
        PhraseData::addRef(d);
    QList<PhraseData *>::append(list);
}

// PhraseList

PhraseList::PhraseList()
    : isValid(false)
{
}

// Takes the entries instead of sharing them: other ends up empty although it is const, so a list
// must not be expected to hold its columns after it was copied.
PhraseList::PhraseList(const PhraseList &other)
    : isValid(true)
{
    data = other.data;
    other.data.clear();
}

PhraseList::PhraseList(PhraseList &&other)
    : PhraseList(static_cast<const PhraseList &>(other))
{
}

PhraseList::PhraseList(const AbstractFieldPhrase &f)
    : isValid(true)
{
    data.append(f.data);
    incAllDataParents();
}

PhraseList::PhraseList(const AbstractFieldPhrase *l, const AbstractFieldPhrase &r)
    : isValid(true)
{
    data.append(l->data);
    data.append(r.data);
    incAllDataParents();
}

// Unlike a copy, joining leaves both source lists as they are. The order is kept and duplicates
// stay: a|b joined with c|a gives a, b, c, a.
PhraseList::PhraseList(const PhraseList *l, const PhraseList *r)
    : isValid(true)
{
    for (PhraseData *d : qAsConst(l->data))
        data.append(d);
    for (PhraseData *d : qAsConst(r->data))
        data.append(d);
    incAllDataParents();
}

PhraseList::PhraseList(const PhraseList *l, const AbstractFieldPhrase *r)
    : isValid(true)
{
    for (PhraseData *d : qAsConst(l->data))
        data.append(d);
    data.append(r->data);
    incAllDataParents();
}

PhraseList::~PhraseList()
{
}

PhraseList &PhraseList::operator=(const PhraseList &other)
{
    // A copy of the pointers, so that appending to itself stops at the old end.
    const QList<PhraseData *> entries = other.data;
    for (PhraseData *d : entries)
        data.append(d);
    return *this;
}

// Carries a chain on: in a | b | c the first operator belongs to the field and gives the list a,
// b, and this one gives a new list a, b, c.
PhraseList PhraseList::operator|(const AbstractFieldPhrase &f) const
{
    return PhraseList(this, &f);
}

PhraseList PhraseList::operator|(const PhraseList &other) const
{
    return PhraseList(this, &other);
}

// Every entry was counted as it was appended.
void PhraseList::incAllDataParents()
{
}

// AssignmentPhrase

AssignmentPhrase::AssignmentPhrase(PhraseData *d)
    : data(d)
{
    // The caller keeps its reference to d, and this handle adds its own for the destructor to
    // release.
    PhraseData::addRef(d);
}

// No addRef() for the new node: the count of 1 it is created with belongs to this handle. The
// field's node gets its extra reference in the PhraseData constructor.
AssignmentPhrase::AssignmentPhrase(const AbstractFieldPhrase *l, const QVariant &v)
    : data(new PhraseData(l->data, PhraseData::Equal, v))
{
}

// The right side is the node of another phrase instead of a constant. That phrase keeps its
// reference, so it may be a temporary.
AssignmentPhrase::AssignmentPhrase(const AbstractFieldPhrase *l, const AssignmentPhrase *r)
    : data(new PhraseData(l->data, PhraseData::Equal, r->data))
{
}

AssignmentPhrase::AssignmentPhrase(const AssignmentPhrase *ph, const QVariant &v)
    : data(new PhraseData(ph->data, PhraseData::Equal, v))
{
}

AssignmentPhrase::AssignmentPhrase(const AssignmentPhrase &other)
    : data(other.data)
{
    PhraseData::addRef(data);
}

AssignmentPhrase::~AssignmentPhrase()
{
    PhraseData::release(data);
}

AssignmentPhrase &AssignmentPhrase::operator=(const AssignmentPhrase &other)
{
    PhraseData *old = data;
    data = other.data;
    // The new node is counted before the old one is released; assigning a handle to itself in the
    // other order could delete the node it is about to keep.
    PhraseData::addRef(data);
    PhraseData::release(old);
    return *this;
}

// Starts a list from two assignments; a further & then lands in AssignmentPhraseList::operator&,
// so a & b & c ends as a, b, c.
AssignmentPhraseList AssignmentPhrase::operator&(const AssignmentPhrase &other) const
{
    return AssignmentPhraseList(this, &other);
}

// AssignmentPhraseList

AssignmentPhraseList::AssignmentPhraseList()
{
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhrase &a)
{
    data.append(a.data);
    // Appending to this list counts nothing, unlike in PhraseList, so the references are taken
    // here in one go. It has to run exactly once, after the last append.
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhraseList *l,
                                           const AssignmentPhrase *r)
{
    // Appends all entries of l. Both operands keep their references, and the new list takes its
    // own on each node below.
    data.append(l->data);
    data.append(r->data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhrase *l, const AssignmentPhrase *r)
{
    data.append(l->data);
    data.append(r->data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhrase &a, const AssignmentPhrase &b)
{
    data.append(b.data);
    data.append(a.data);
    incAllDataParents();
}

AssignmentPhraseList::AssignmentPhraseList(const AssignmentPhraseList &other)
    : data(other.data)
{
    // The copied list holds the same pointers, and the destructor of each list releases them all,
    // so this one needs a reference of its own for each.
    incAllDataParents();
}

AssignmentPhraseList::~AssignmentPhraseList()
{
    for (PhraseData *d : qAsConst(data))
        PhraseData::release(d);
}

AssignmentPhraseList &AssignmentPhraseList::operator=(const AssignmentPhraseList &other)
{
    // The old entries are kept aside and released last. On self-assignment each count goes up by
    // one and down again, so no node reaches 0 in between.
    const QList<PhraseData *> old = data;
    data = other.data;
    incAllDataParents();
    for (PhraseData *d : old)
        PhraseData::release(d);
    return *this;
}

AssignmentPhraseList AssignmentPhraseList::operator&(const AssignmentPhrase &r) const
{
    return AssignmentPhraseList(this, &r);
}

// Not repeatable: a second call on the same entries would leave each node with a reference that
// nobody releases.
void AssignmentPhraseList::incAllDataParents()
{
    for (PhraseData *d : qAsConst(data))
        PhraseData::addRef(d);
}

// ConditionalPhrase

ConditionalPhrase::ConditionalPhrase()
    : data(nullptr)
{
}

ConditionalPhrase::ConditionalPhrase(const ConditionalPhrase &other)
    : data(other.data)
{
    qCDebug(orvPhrase) << "************* ctor called:";
    PhraseData::addRef(data);
}

ConditionalPhrase::ConditionalPhrase(const ConditionalPhrase &&other)
    : ConditionalPhrase(static_cast<const ConditionalPhrase &>(other))
{
}

// The const is cast away because holding a node changes its count, even for a caller that only
// reads it.
ConditionalPhrase::ConditionalPhrase(const PhraseData *d)
    : data(const_cast<PhraseData *>(d))
{
    PhraseData::addRef(data);
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c)
    : data(new PhraseData(l->data, c))
{
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                                     const QVariant &v)
    : data(new PhraseData(l->data, c, v))
{
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                                     const AbstractFieldPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
}

ConditionalPhrase::ConditionalPhrase(const AbstractFieldPhrase *l, PhraseData::Condition c,
                                     ConditionalPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
    // Adoption: the parent took its reference first, so the operand's node survives this and r is
    // left as an empty condition.
    r.clear();
}

ConditionalPhrase::ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                                     const AbstractFieldPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
    l->clear();
}

// Comparing an expression uses up its handle. For (f + 1) < 5 that is a temporary; a named
// condition is empty afterwards and has to be copied beforehand if it is needed again.
ConditionalPhrase::ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                                     const QVariant &v)
    : data(new PhraseData(l->data, c, v))
{
    l->clear();
}

ConditionalPhrase::ConditionalPhrase(ConditionalPhrase *l, PhraseData::Condition c,
                                     ConditionalPhrase &r)
    : data(new PhraseData(l->data, c, r.data))
{
    l->clear();
    // When both operands are the same handle, the first clear() has already emptied it and this
    // one has no effect.
    r.clear();
}

// Neither handle is emptied, so a condition can be combined with && or || several times, its node
// then being shared by several parents.
ConditionalPhrase::ConditionalPhrase(const ConditionalPhrase &l, PhraseData::Condition c,
                                     const ConditionalPhrase &r)
    : data(new PhraseData(l.data, c, r.data))
{
}

ConditionalPhrase::~ConditionalPhrase()
{
    if (data)
        data->cleanUp();
    PhraseData::release(data);
}

ConditionalPhrase &ConditionalPhrase::operator=(const ConditionalPhrase &other)
{
    PhraseData *old = data;
    data = other.data;
    // Counted up ahead of the release below, so that assigning a condition to itself, or one that
    // shares the node, cannot free it.
    PhraseData::addRef(data);
    PhraseData::release(old);
    return *this;
}

ConditionalPhrase ConditionalPhrase::operator==(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::Equal, v);
}

ConditionalPhrase ConditionalPhrase::operator<(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::Less, v);
}

ConditionalPhrase ConditionalPhrase::operator<=(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::LessEqual, v);
}

ConditionalPhrase ConditionalPhrase::operator>(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::Greater, v);
}

ConditionalPhrase ConditionalPhrase::operator>=(const QVariant &v)
{
    return ConditionalPhrase(this, PhraseData::GreaterEqual, v);
}

ConditionalPhrase ConditionalPhrase::operator!()
{
    if (data)
        data->isNot = !data->isNot;
    return ConditionalPhrase(data);
}

void ConditionalPhrase::clear()
{
    // When the node has just become a child, its parent holds it from now on.
    PhraseData::release(data);
    // With the pointer reset, the destructor and a repeated clear() find null and do not release a
    // second time.
    data = nullptr;
}

// The four overloads match const and temporary operands exactly. None of them empties an operand,
// because a named reference is an lvalue and both go to the constructor taking const references.
#define ORV_CONDITION_OPERATOR(op, cond)                                                  \
    ConditionalPhrase operator op(const ConditionalPhrase &l, const ConditionalPhrase &r) \
    { return ConditionalPhrase(l, PhraseData::cond, r); }                                 \
    ConditionalPhrase operator op(const ConditionalPhrase &l, ConditionalPhrase &&r)      \
    { return ConditionalPhrase(l, PhraseData::cond, r); }                                 \
    ConditionalPhrase operator op(ConditionalPhrase &&l, const ConditionalPhrase &r)      \
    { return ConditionalPhrase(l, PhraseData::cond, r); }                                 \
    ConditionalPhrase operator op(ConditionalPhrase &&l, ConditionalPhrase &&r)           \
    { return ConditionalPhrase(l, PhraseData::cond, r); }

// As overloaded operators, || and && evaluate both sides without short-circuiting, which is needed
// here, as both subtrees belong in the query.
ORV_CONDITION_OPERATOR(==, Equal)
ORV_CONDITION_OPERATOR(||, Or)
ORV_CONDITION_OPERATOR(&&, And)

#undef ORV_CONDITION_OPERATOR

// AbstractFieldPhrase

AbstractFieldPhrase::AbstractFieldPhrase(PhraseData *d)
    : data(d)
{
}

AbstractFieldPhrase::AbstractFieldPhrase(const char *className, const char *fieldName)
    : data(new PhraseData(className, fieldName))
{
    qCDebug(orvPhrase) << "AbstractFieldPhrase created" << className << fieldName;
}

AbstractFieldPhrase::AbstractFieldPhrase(const AbstractFieldPhrase &other)
    : data(other.data)
{
    // A moved-from handle has no node. The early return is needed for the debug line below, which
    // reads the node.
    if (!data)
        return;
    PhraseData::addRef(data);
    qCDebug(orvPhrase) << "Copy ctor" << data->toString() << data->parents;
}

AbstractFieldPhrase::AbstractFieldPhrase(AbstractFieldPhrase &&other)
    : data(other.data)
{
    // The reference moves along with the pointer, so the count stays the same; without this reset
    // both destructors would release it.
    other.data = nullptr;
}

AbstractFieldPhrase::~AbstractFieldPhrase()
{
    PhraseData::release(data);
}

// Points the handle at the column of other. It builds no assignment for a query, unlike the
// overloads that take a constant or a condition.
AbstractFieldPhrase &AbstractFieldPhrase::operator=(const AbstractFieldPhrase &other)
{
    PhraseData *old = data;
    data = other.data;
    PhraseData::addRef(data);
    PhraseData::release(old);
    return *this;
}

PhraseList AbstractFieldPhrase::operator|(const AbstractFieldPhrase &g) const
{
    return PhraseList(this, g);
}

// Builds a node with a left child only, as the test needs no operand.
ConditionalPhrase AbstractFieldPhrase::isNull() const
{
    return ConditionalPhrase(this, PhraseData::Null);
}

// Turns the numbers into a variant list, the same operand form as in the overload below. An empty
// list is not caught here and gives an In node without values.
ConditionalPhrase AbstractFieldPhrase::in(std::initializer_list<int> list) const
{
    QVariantList values;
    values.reserve(int(list.size()));
    for (int v : list)
        values.append(v);
    return withConstant(PhraseData::In, values);
}

ConditionalPhrase AbstractFieldPhrase::in(const QVariantList &list) const
{
    return withConstant(PhraseData::In, list);
}

ConditionalPhrase AbstractFieldPhrase::in(const QStringList &list) const
{
    // The operand holds a string list here and a variant list in the other overloads, so code that
    // reads In nodes meets both types.
    return withConstant(PhraseData::In, list);
}

ConditionalPhrase AbstractFieldPhrase::operator==(const QVariant &v) const
{
    return withConstant(PhraseData::Equal, v);
}

ConditionalPhrase AbstractFieldPhrase::operator!=(const QVariant &v) const
{
    return withConstant(PhraseData::NotEqual, v);
}

// Comparing two columns gives a node with two children rather than a constant. Both handles keep
// their nodes and can be used again.
ConditionalPhrase AbstractFieldPhrase::operator==(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::Equal, g);
}

ConditionalPhrase AbstractFieldPhrase::operator!=(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::NotEqual, g);
}

ConditionalPhrase AbstractFieldPhrase::operator<(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::Less, g);
}

ConditionalPhrase AbstractFieldPhrase::operator<=(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::LessEqual, g);
}

ConditionalPhrase AbstractFieldPhrase::operator>(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::Greater, g);
}

ConditionalPhrase AbstractFieldPhrase::operator>=(const AbstractFieldPhrase &g) const
{
    return ConditionalPhrase(this, PhraseData::GreaterEqual, g);
}

ConditionalPhrase AbstractFieldPhrase::operator==(const ConditionalPhrase &c) const
{
    // The condition is adopted and emptied; only its handle changes (data is mutable).
    return ConditionalPhrase(this, PhraseData::Equal, const_cast<ConditionalPhrase &>(c));
}

AbstractFieldPhrase AbstractFieldPhrase::operator!() const
{
    // The field's own node is shared by every query using the column: never flip it.
    AbstractFieldPhrase f(data->className, data->fieldName);
    // The fresh node starts at false, so the result is the opposite of this handle's flag: false
    // gives true, and negating twice gives false again.
    f.data->isNot = !data->isNot;
    return f;
}

AssignmentPhrase AbstractFieldPhrase::operator=(const QVariant &v)
{
    return AssignmentPhrase(this, v);
}

AssignmentPhrase AbstractFieldPhrase::operator=(const ConditionalPhrase &c)
{
    // The new node takes its own reference on the condition; the wrapper gives its one back.
    const AssignmentPhrase condition(c.data);
    // For a condition held by one handle the count runs 1, then 2 with the wrapper, 3 with the new
    // node, and 2 once the wrapper is gone. Unlike in operator==, c keeps its node.
    return AssignmentPhrase(this, &condition);
}

// Builds the same node as the assignment from a constant, but is const, so it also works on
// handles that cannot be assigned to.
AssignmentPhrase AbstractFieldPhrase::operator<<(const QVariant &v) const
{
    return AssignmentPhrase(this, v);
}

// The shared way from a column and a constant to a condition; the typed operators below differ
// only in the condition they pass.
ConditionalPhrase AbstractFieldPhrase::withConstant(PhraseData::Condition c,
                                                    const QVariant &v) const
{
    return ConditionalPhrase(this, c, v);
}

ConditionalPhrase AbstractFieldPhrase::withRange(const QVariant &min, const QVariant &max) const
{
    // Both bounds travel as one operand, a list of exactly two values with min at index 0 and max
    // at index 1. Their order is not checked.
    return withConstant(PhraseData::Between, QVariantList{min, max});
}

// FieldPhrase<bool>

AssignmentPhrase FieldPhrase<bool>::operator=(const bool &b)
{
    return AssignmentPhrase(this, QVariant(b));
}

FieldPhrase<bool> FieldPhrase<bool>::operator!() const
{
    FieldPhrase<bool> f(data->className, data->fieldName);
    // Works on a new node, so other handles and conditions that share this column's node are not
    // negated along with it.
    f.data->isNot = !data->isNot;
    return f;
}

FieldPhrase<bool>::operator ConditionalPhrase() const
{
    // The flag picks the constant: isNot false compares with true, isNot true compares with false.
    return withConstant(PhraseData::Equal, QVariant(!data->isNot));
}

// FieldPhrase<QString>

AssignmentPhrase FieldPhrase<QString>::operator=(const QVariant &v)
{
    return AssignmentPhrase(this, v);
}

ConditionalPhrase FieldPhrase<QString>::like(const QString &pattern) const
{
    return withConstant(PhraseData::Like, pattern);
}

// Typed comparisons and arithmetic

#define ORV_FIELD_PHRASE_COMPARISONS(T)                                                \
    ConditionalPhrase FieldPhrase<T>::operator<(const QVariant &v) const              \
    { return withConstant(PhraseData::Less, v); }                                     \
    ConditionalPhrase FieldPhrase<T>::operator<=(const QVariant &v) const             \
    { return withConstant(PhraseData::LessEqual, v); }                                \
    ConditionalPhrase FieldPhrase<T>::operator>(const QVariant &v) const              \
    { return withConstant(PhraseData::Greater, v); }                                  \
    ConditionalPhrase FieldPhrase<T>::operator>=(const QVariant &v) const             \
    { return withConstant(PhraseData::GreaterEqual, v); }

// Arithmetic results are operands for a further comparison: f * 2 > 10 becomes a Greater node with
// operand 10 over a Multiple node with operand 2.
#define ORV_FIELD_PHRASE_NUMBER(T)                                                     \
    ORV_FIELD_PHRASE_COMPARISONS(T)                                                    \
    ConditionalPhrase FieldPhrase<T>::operator%(const QVariant &v) const              \
    { return withConstant(PhraseData::Mod, v); }                                      \
    ConditionalPhrase FieldPhrase<T>::operator+(const QVariant &v) const              \
    { return withConstant(PhraseData::Add, v); }                                      \
    ConditionalPhrase FieldPhrase<T>::operator-(const QVariant &v) const              \
    { return withConstant(PhraseData::Minus, v); }                                    \
    ConditionalPhrase FieldPhrase<T>::operator*(const QVariant &v) const              \
    { return withConstant(PhraseData::Multiple, v); }                                 \
    ConditionalPhrase FieldPhrase<T>::operator/(const QVariant &v) const              \
    { return withConstant(PhraseData::Divide, v); }                                   \
    AssignmentPhrase FieldPhrase<T>::operator=(const QVariant &v)                     \
    { return AbstractFieldPhrase::operator=(v); }                                     \
    AssignmentPhrase FieldPhrase<T>::operator=(const ConditionalPhrase &c)            \
    { return AbstractFieldPhrase::operator=(c); }                                     \
    ConditionalPhrase FieldPhrase<T>::between(const QVariant &min, const QVariant &max) const \
    { return withRange(min, max); }

// Needs both macros above still defined, since the number macro expands the comparison macro; they
// are undefined right after.
ORV_FIELD_PHRASE_NUMBER(int)
ORV_FIELD_PHRASE_NUMBER(double)
ORV_FIELD_PHRASE_COMPARISONS(QDateTime)

#undef ORV_FIELD_PHRASE_NUMBER
#undef ORV_FIELD_PHRASE_COMPARISONS

// FieldPhrase<QDateTime>

AssignmentPhrase FieldPhrase<QDateTime>::operator=(const QDateTime &d)
{
    return AssignmentPhrase(this, d);
}

ConditionalPhrase FieldPhrase<QDateTime>::between(const QDateTime &min,
                                                  const QDateTime &max) const
{
    return withRange(min, max);
}

ConditionalPhrase FieldPhrase<QDateTime>::addYears(int years) const
{
    // The number becomes the operand and the unit lies in the condition alone, here and in the
    // methods below; no date is computed at this point.
    return withConstant(PhraseData::AddYears, years);
}

ConditionalPhrase FieldPhrase<QDateTime>::addMonths(int months) const
{
    return withConstant(PhraseData::AddMonths, months);
}

ConditionalPhrase FieldPhrase<QDateTime>::addDays(int days) const
{
    return withConstant(PhraseData::AddDays, days);
}

ConditionalPhrase FieldPhrase<QDateTime>::addHours(int hours) const
{
    return withConstant(PhraseData::AddHours, hours);
}

ConditionalPhrase FieldPhrase<QDateTime>::addMinutes(int minutes) const
{
    return withConstant(PhraseData::AddMinutes, minutes);
}

ConditionalPhrase FieldPhrase<QDateTime>::addSeconds(int seconds) const
{
    return withConstant(PhraseData::AddSeconds, seconds);
}

} // namespace Orv
