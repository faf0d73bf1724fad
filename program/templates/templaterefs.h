#pragma once
// References between template rows: which rows each copy reference and formula reads, the level
// of every value in the order of evaluation (0 for a value that reads no other row, one more
// than its deepest source otherwise), and the cycles that make an order impossible.

#include "program/templates/templaterows.h"

// Flags of the kinds that have a cycle.
enum : unsigned {
    rcSums = 0x1,
    rcAgents = 0x2,
    rcAccounts = 0x4,
    rcItems = 0x8,
    rcQuantities = 0x10,
    rcCurrencies = 0x20,
    rcMiscs = 0x40,
};

// Levels every kind from the lists already built; 0 when there is no cycle.
unsigned FindRefCycles(CTOperation& op);
// Builds every list and levels every kind; true when no kind has a cycle.
bool CheckTemplateRefs(CTOperation& op);
// As CheckTemplateRefs, telling the user of a cycle.
bool CheckRowRefs(CTOperation& op);
// Builds and levels the sums only, telling the user of a cycle.
bool CheckSumRefs(CTOperation& op);
// String 28065 followed by the lines of the kinds in `flags`.
QString RefCycleMessage(unsigned flags);
