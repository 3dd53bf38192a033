#include "post.h"

#include "comment.h"
#include "score.h"

Post::Post(QObject *parentTableSet)
    : Orv::Table(parentTableSet), m_id(0), m_title(QLatin1String("")), m_isPublic(false)
{
    m_comments = new Orv::TableSet<Comment>(this);
    m_scores = new Orv::TableSet<Score>(this);
}
