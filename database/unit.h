#pragma once
// A unit of work whose owner undoes all of it should any call in it fail: it rolls back its own
// transaction or savepoint and lets no failure pass. The writing procedures run in a unit need no
// savepoint of their own; a save of one document is such a unit, and each of its rows would
// otherwise open and release one.

#include "database/connection.h"

namespace zdb {

class CallUnit {
public:
    // Opened on a connection that holds a transaction (the owner's); units may nest.
    explicit CallUnit(Connection& conn);
    ~CallUnit();
    CallUnit(const CallUnit&) = delete;
    CallUnit& operator=(const CallUnit&) = delete;

private:
    const Connection& conn_;
};

bool inCallUnit(const Connection& conn);

} // namespace zdb
