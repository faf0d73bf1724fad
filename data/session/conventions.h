#pragma once
// The shared types of every data-access operation and the few steps they all take: tree paths
// sent as eight ids, sets of ids sent seven at a time, long texts read as streams.

#include "base/foundation/elementtype.h"
#include "platform/core/types.h"
#include "platform/oledb/command.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

// Result of an operation that loads one row.
enum LoadResult : int { LoadResultLoaded = 1, LoadResultFailed = 2, LoadResultNoRow = 3 };
// Result of an operation that creates a named entry.
enum AddResult : int { AddResultAdded = 0, AddResultFailed = 1 };

// A set of ids; iteration follows the order in which members were added.
template <class T>
class CSet {
public:
    void SetAt(T key)
    {
        if (!m_index.contains(key)) {
            m_index.insert(key);
            m_keys.push_back(key);
        }
    }
    bool Lookup(T key) const { return m_index.contains(key); }
    qsizetype GetCount() const { return qsizetype(m_keys.size()); }
    bool IsEmpty() const { return m_keys.empty(); }
    void RemoveAll()
    {
        m_index.clear();
        m_keys.clear();
    }
    auto begin() const { return m_keys.begin(); }
    auto end() const { return m_keys.end(); }

private:
    QSet<T> m_index;
    std::vector<T> m_keys;
};

// The array the load operations append their records to.
template <class T, class ARG = const T&>
class CGArray : public std::vector<T> {
public:
    qsizetype GetSize() const { return qsizetype(this->size()); }
    qsizetype Add(ARG value)
    {
        this->push_back(value);
        return GetSize() - 1;
    }
    void RemoveAll() { this->clear(); }
};

// The path of an element in its tree: the element first, then its parent ... up to the top; the
// root (0) is not stored.
class CTreePath {
public:
    virtual ~CTreePath() = default;
    qsizetype GetSize() const { return qsizetype(m_ids.size()); }
    DWORD GetAt(qsizetype i) const { return m_ids[size_t(i)]; }
    DWORD& operator[](qsizetype i) { return m_ids[size_t(i)]; }
    qsizetype Add(DWORD id)
    {
        m_ids.push_back(id);
        return GetSize() - 1;
    }
    void SetSize(qsizetype n) { m_ids.resize(size_t(n)); }
    void RemoveAll() { m_ids.clear(); }
    // The number of non-zero ids.
    int GetDepth() const;

private:
    std::vector<DWORD> m_ids;
};

struct QUERY_TREE : CTreePath {
    short ViewMode = 0;
    long Filter = 0;
    void* Window = nullptr;
    DWORD Item = 0;
    bool IsRoot() const;
};

struct QUERY_LIKE {
    QString Pattern;
    short Short1 = 0;
    long Long1 = 0;
    short Short2 = 0;
    bool Flag = false;
    long Long2 = 0;
};

struct FullElementType {
    ElementType Type = ElementType(0);
    long ID = 0;
    long Extra = 0;
};

// Sends the first eight ids of the path as I4 parameters first..first+7 (0 where it is shorter).
void DB_SetTreePathParams(oledb::Command& cmd, int first, const CTreePath& path);

// Reads a long-text column whole, in pieces of at most 1024 bytes; empty when NULL.
QString DB_ReadLongText(const oledb::Rowset& rs, int column);

// Runs a seven-marker command once per group of seven ids (the last group padded with 0) and
// hands every row to onRow. No call at all for no ids. Failures propagate.
void DB_ExecSevenAtATime(oledb::Session& session, const QString& text, const std::vector<long>& ids,
                         const std::function<void(oledb::Rowset&)>& onRow = {});

// Copies at most n - 1 characters of source into a field of n characters, terminates it at n - 1
// and cuts source itself to what was stored.
void DB_CopyStringParam(char16_t* destination, QString& source, int n);
