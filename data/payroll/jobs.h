#pragma once
// The payroll's tree of jobs and its agent card.

#include "data/session/conventions.h"
#include "platform/core/widefield.h"

struct JOB_TREE_INFO {
    long ID = 0;
    long ParentID = 0;
    short Type = 0; // 0 a group
    WStrField<512> Name;
    WStrField<102> Text1; // not read by the tree
    WStrField<512> Text2;
    long Long1 = 0;
    WStrField<512> Text3;
    WStrField<102> Text4;
    long Long2 = 0; // not read by the tree
};

class DBC_JOB_TREE {
public:
    virtual ~DBC_JOB_TREE() = default;
    virtual void OnRow(JOB_TREE_INFO* row) = 0;
    // The jobs directly below the path's first id, without access-list filtering.
    bool Query(QUERY_TREE& query);
};

// The payroll's own card of an agent; the book keeps none, so its load always fails (without a
// message) and its save always succeeds, both without database work.
struct FULL_PAGENT_INFO {
    LoadResult DB_Load() { return LoadResultFailed; }
    bool DB_Save() { return true; }
};
