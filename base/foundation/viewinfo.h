#pragma once
// How the elements of one kind are sorted and labelled in trees and lists. The settings of
// each kind are one record in the user's profile, section "View", entry = the kind's key name:
// "sort<TAB>RefText<TAB>ViewText<TAB>GroupText<TAB>Extra".

#include "base/foundation/elementtype.h"

#include <QString>
#include <memory>

class CProfileStore;

class CViewInfo {
public:
    static constexpr DWORD SortMask = 0xFF;
    static constexpr DWORD OptionMask = 0xFF00; // kind-specific, not stored
    static constexpr DWORD LoadedFlag = 0x80000000u;

    explicit CViewInfo(const char16_t* keyName);
    CViewInfo(const CViewInfo&) = delete;
    CViewInfo& operator=(const CViewInfo&) = delete;

    int GetSort() const { return static_cast<int>(Flags & SortMask); }

    // Reads the stored record unless it has been read already; an empty or missing record
    // keeps the defaults and is looked for again next time.
    void Load(const CProfileStore& store);
    void Load();
    // Writes the record. False (and nothing written) for the shared settings of kinds without
    // a key name, or when the profile cannot be written.
    bool Save(CProfileStore& store) const;
    bool Save() const;

    QString RefText = QStringLiteral("%name");
    QString ViewText = QStringLiteral("%name");
    QString GroupText = QStringLiteral("%name");
    const char16_t* KeyName;
    LONG MaxSort = 2;
    LONG Extra = 0;
    DWORD Flags = 1;
};

// The view settings of every kind, as the application state keeps them: ten kinds with key
// names and one shared object, never stored, for every other kind.
class CViewInfoTable {
public:
    CViewInfoTable();
    ~CViewInfoTable();

    // The kind's settings, read from the user's profile on first use.
    CViewInfo& GetViewInfo(ElementType type);
    // The id of the default account plan (Extra of the account plan settings), 0 for none.
    LONG GetDefaultAccountPlan();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
