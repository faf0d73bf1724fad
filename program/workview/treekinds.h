#pragma once
// The kinds of the element tree: their view commands, element kinds and root images, how one
// level of each is read from the book into the element objects, how a new element of each is
// created, and the images of elements.

#include "data/session/conventions.h"

#include <QString>

#include <vector>

class CNode;

struct TreeKind {
    UINT command;
    long type; // ElementType
    int rootImage;
    UINT titleId; // the kind's title
    bool readable; // the book's data layer can read this kind's tree
};

// The kind of a view command 30815-30822; null for any other command.
const TreeKind* FindTreeKind(UINT command);
// The index of a kind in the per-kind tables: ElementType 0-6, 7 for favourites; -1 otherwise.
int TreeKindIndex(long type);

struct TreeRow {
    long id = 0;
    bool children = false;
    bool shortcut = false;
};

// Reads the level under `path` (the parent first, up to the root; empty for the top) and puts
// each row into the kind's element object; `filter` goes to the book as the query's Filter.
// False after a reported failure.
bool QueryTreeLevel(long type, const CTreePath& path, std::vector<TreeRow>& rows, long filter = 0);

// The image of an element of a kind by its type.
int ElementImage(long type, long elementType, bool hasChildren);
int ElementImage(const CNode* node);

// What a new element is made from: the parent (0 for the top), the sub-kind (the element's type)
// and the name the user confirmed.
struct NewElement {
    long parent = 0;
    short subKind = 0;
    QString text;
};

// Creates the element and fills its object; the new id, or 0 after the reason was shown.
long CreateTreeElement(long type, const NewElement& request);

// What a new-element command (30650-30699) makes in a kind (ElementType 0-6): the new element's
// type code, the name it starts with (a string id) and its image.
struct NewElementLook {
    short subKind = 0;
    UINT textId = 0;
    int image = 0;
};
// False for a command that the kind does not take.
bool NewElementOf(long type, UINT command, NewElementLook& look);
// The new-element commands offered on an item of a kind, in menu order; `onMiscElement`: the
// item is an element of a misc analytic (its groups and values are made under it).
std::vector<UINT> NewElementCommands(long type, bool onMiscElement);
// The menu text of a new-element command in a kind.
QString NewElementCommandText(long type, UINT command);

// The sub-kind of a new-element command of the agents and entities trees.
short AgentTypeFromCommand(UINT command);
short EntityTypeFromCommand(UINT command);
