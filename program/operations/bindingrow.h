#pragma once
// The base of the row bindings: the row it reads and writes, with a reference held so that a
// binding a script keeps after its operation let the row go still points at a live object.

#include "platform/ui/cmdtarget.h"

class CTransaction;

class CRowBinding : public CCmdTarget {
public:
    explicit CRowBinding(CTransaction* row); // null: bound to no row
    ~CRowBinding() override;
    CRowBinding(const CRowBinding&) = delete;
    CRowBinding& operator=(const CRowBinding&) = delete;

protected:
    CTransaction* m_row;
};
