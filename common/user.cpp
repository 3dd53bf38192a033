#include "user.h"

#include "comment.h"
#include "score.h"

User::User(QObject *parentTableSet)
    : Orv::Table(parentTableSet)
{
    m_comments = new Orv::TableSet<Comment>(this);
    m_scores = new Orv::TableSet<Score>(this);
}
