#pragma once
// The attribute set of a misc analytic type, kept under the type's number: which of the twelve
// attributes of its items the type uses (0-2 String1-3, 3-5 Long1-3, 6-8 Sum1-3, 9-11 Date1-3),
// the caption of each, what element each long attribute refers to, and whether the type is
// hidden. Also the hidden flag on its own, and a list of the types with their flags.

#include "data/session/conventions.h"
#include "platform/core/widefield.h"

struct MISC_ATTR_INFO {
    long MscNo = 0;
    DWORD UsedMask = 0; // bit i set when attribute i is used
    WStrField<102> String1Caption, String2Caption, String3Caption;
    WStrField<102> Long1Caption, Long2Caption, Long3Caption;
    // 0: a plain number; otherwise the element kind plus one of the element whose id it holds.
    long Long1RefKind = 0, Long2RefKind = 0, Long3RefKind = 0;
    WStrField<102> Sum1Caption, Sum2Caption, Sum3Caption;
    WStrField<102> Date1Caption, Date2Caption, Date3Caption;
    bool Hidden = false;
    long ExtraLong = 0; // sent with every save, never loaded

    // Loads the set of MscNo: 0 for MscNo 0 (nothing called), 1 loaded, 3 the number has no set
    // (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    bool DB_Save();

    static bool DB_Hide(long number, bool hide);
    // False when the type is shown, and on failure.
    static bool DB_IsHidden(long number);
};

// A row of the types' attribute list: the type's id, its number (Value1), its flags (Value2) and
// its name (Text).
struct MISC_SHORT_ATTR_INFO {
    long ID = 0;
    long Value1 = 0;
    long Value2 = 0;
    WStrField<512> Text;

    // Shows (visible) or hides the analytic type with this element id.
    static bool SetVisible(long id, bool visible);
};

class DBC_MISC_ATTR_QUERY {
public:
    virtual ~DBC_MISC_ATTR_QUERY() = default;
    virtual void OnRow(MISC_SHORT_ATTR_INFO& row) = 0;
    bool LoadAttributes();

protected:
    DBC_MISC_ATTR_QUERY() = default;
};
