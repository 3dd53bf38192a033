// SPDX-License-Identifier: MIT
#include "comment.h"

#include "post.h"
#include "user.h"

// Zeroes the numeric members, which C++ would otherwise leave indeterminate.
Comment::Comment(QObject *parentTableSet)
    : Orv::Table(parentTableSet), m_point(0), m_postId(0)
{
}
