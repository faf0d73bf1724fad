#pragma once
// How windows let the user name an element: the element selector (the dots button), or a typed
// fragment of its name (several found: the user picks one in the list).

#include "platform/core/types.h"

#include <QString>

#include <vector>

// The end of every like-search, over the ids found of ElementType `kind`: one gives its id and
// true; of several the user picks one in the kind's list, told first by the kind's message to type
// more when over a hundred were found; none shows `notFound` (0: nothing) and gives false.
bool TakeLikeFound(long kind, const std::vector<long>& ids, long& id, UINT notFound);
// The element selector of ElementType `kind` with `id` shown; groups may be chosen when `groups`.
// True and the choice in `id` after OK; false when cancelled or no selector is linked.
bool PickElement(long kind, long& id, bool groups);
// The agent or entity whose name contains the text; an empty text is none (id 0). Nothing found
// says so and gives false with `id` untouched.
bool PickElementLike(long kind, const QString& text, long& id);
// The folder, binder or template (ElementType `kind`) whose name (field 0) or tag (field 1)
// contains the text (like 0), begins with it (1) or is it (2), within the subtree of the group
// `root` (0: anywhere); an empty text is none (id 0). More than 100 found shows the kind's
// too-many message before the list; nothing found shows the kind's message (unless `sayNone` is
// false: the caller then takes the text otherwise) and gives false with `id` untouched.
bool PickTreeElementLike(long kind, const QString& text, long& id, int field = 0, int like = 0, long root = 0,
                         bool sayNone = true);
// The account of the default chart whose name (field 0) or tag (field 1) contains the text, or
// whose code begins with it (field 2); an empty text is none (id 0). Several found are offered in
// a list; nothing found says so and gives false with `id` untouched.
bool PickAccountLike(const QString& text, long& id, int field = 0);
// The item of the misc analytic `number` (0: of any) whose name (field 0) or tag (field 1)
// contains the text; as PickAccountLike otherwise. Groups are not values.
bool PickMiscLike(const QString& text, long& id, long number = 0, int field = 0);
// An element of ElementType `kind` (0-6) by a typed fragment of its name, with the kind's search
// and no further options; another kind gives false.
bool FindLikeByKind(const QString& text, long& id, long kind);
// The element's name, loaded when needed; empty for 0 or an element the book lacks.
QString ElementNameOf(long kind, long id);
