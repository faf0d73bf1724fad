#pragma once
// The process-wide operation cache: one COperation per saved operation id, so that a document
// open in a list, in the journal and in a script is the same object. The cache holds one
// reference to each object; it is emptied when a book closes.

#include "data/session/conventions.h"

struct IDispatch;
class COperation;

class COperationHash {
public:
    // The cached object, or a new unloaded one with the id (added); never loads.
    static COperation* GetOperation(long id);
    // The cached object as it is, or a new one loaded at once.
    static COperation* GetLoadedOperation(long id);
    // The cached object or null; never creates.
    static COperation* Find(long id);
    // GetOperation's object with a reference for the caller.
    static IDispatch* GetDispatch(long id);
    static void Remove(long id);
    static void RemoveAll();
    static long Count();
    // Takes out id 0 and every id the cache holds.
    static void RemoveCachedIds(CSet<long>& ids);
    // The list headers of the ids not cached yet, read into new cached objects that are not
    // loaded whole (the preload of document lists).
    static void PreloadHeaders(CSet<long> ids);
    // Loads up to seven operations in one query, skipping those loaded already (0: an empty slot).
    static void LoadSeven(const long ids[7]);
};
