#pragma once
// Documents read by their ids: one statement run for every 32 ids (0 in the places left over),
// each a look-up of the primary key, and the rows put in the order of the document's date.

#include "database/connection.h"

#include <QVariantList>
#include <algorithm>
#include <vector>

namespace zdb::jrn {

// The 32 markers of a statement's id list.
#define JRN_ID_MARKS8 "?, ?, ?, ?, ?, ?, ?, ?"
#define JRN_ID_MARKS JRN_ID_MARKS8 ", " JRN_ID_MARKS8 ", " JRN_ID_MARKS8 ", " JRN_ID_MARKS8
inline constexpr std::size_t kIdChunk = 32;

// Runs the statement (markers: head, the 32 ids, tail) for every 32 ids and hands each row on.
template <class OnRow>
void forIdChunks(Connection& conn, Sql sql, const QVariantList& head, const std::vector<int>& ids,
                 const QVariantList& tail, OnRow&& onRow)
{
    if (ids.empty())
        return;
    Statement q = conn.statement(sql);
    for (std::size_t at = 0; at < ids.size(); at += kIdChunk) {
        QVariantList args = head;
        for (std::size_t i = at; i < at + kIdChunk; ++i)
            args << (i < ids.size() ? ids[i] : 0);
        args << tail;
        q.run(args);
        while (q.next())
            onRow(q);
    }
}

// The row's columns as they came.
inline QVariantList rowOf(const Statement& q, int columns)
{
    QVariantList row;
    row.reserve(columns);
    for (int i = 0; i < columns; ++i)
        row << q.value(i);
    return row;
}

// By the document's date, then its id. The keys are read out of the rows once: comparing the
// rows' QVariants converts them at every comparison, which cost a month's journal a quarter of
// its time.
inline void sortByDateAndId(std::vector<QVariantList>& rows, int dateColumn, int idColumn)
{
    struct Key {
        double date;
        qint64 id;
        std::size_t at;
    };
    std::vector<Key> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.push_back({rows[i][dateColumn].toDouble(), rows[i][idColumn].toLongLong(), i});
    std::sort(keys.begin(), keys.end(),
              [](const Key& a, const Key& b) { return a.date != b.date ? a.date < b.date : a.id < b.id; });
    std::vector<QVariantList> sorted;
    sorted.reserve(rows.size());
    for (const Key& k : keys)
        sorted.push_back(std::move(rows[k.at]));
    rows = std::move(sorted);
}

} // namespace zdb::jrn
