// SPDX-License-Identifier: MIT
#include "score.h"

#include "post.h"
#include "user.h"

// Zeroes the four int members, which would otherwise start indeterminate.
Score::Score(QObject *parent)
    : Orv::Table(parent), m_id(0), m_score(0), m_postId(0), m_userId(0)
{
}
