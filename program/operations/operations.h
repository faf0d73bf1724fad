#pragma once
// The operations collection that scripts receive for a list of documents (an element's documents
// in the work period, the documents selected in a list, an operation's linked documents, search
// results). It holds ids only; the operations live in the operation cache.

#include <vector>

class DispatchMap;
struct IDispatch;

// The collection's description in the type information.
enum : unsigned { IDS_OPERATIONS_DOC = 49496 };

// The list kind of the documents linked to an operation.
inline constexpr long kLinkedDocuments = 15;

// Appends the ids of the documents and operations of the element (ElementType `kind`, or a list
// kind) for the work area's period, in the order the book gives them; their headers go into the
// operation cache.
bool LoadDocIds(long kind, long id, std::vector<long>& ids);

// A new collection of the ids, one reference for the caller.
IDispatch* CreateOperations(std::vector<long> ids);

// How the collection's members look to scripts, for the program's type library.
const DispatchMap& OperationsDispatchMap();
