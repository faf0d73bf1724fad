#include "data/session/conventions.h"

#include <QByteArray>
#include <cstring>

int CTreePath::GetDepth() const
{
    int depth = 0;
    for (DWORD id : m_ids)
        if (id != 0)
            ++depth;
    return depth;
}

bool QUERY_TREE::IsRoot() const
{
    for (qsizetype i = 0; i < GetSize(); ++i)
        if (GetAt(i) != 0)
            return false;
    return true;
}

void DB_SetTreePathParams(oledb::Command& cmd, int first, const CTreePath& path)
{
    for (int i = 0; i < 8; ++i)
        cmd.SetI4(first + i, i < path.GetSize() ? qint32(path.GetAt(i)) : 0);
}

QString DB_ReadLongText(const oledb::Rowset& rs, int column)
{
    if (rs.GetStatus(column) != oledb::DBSTATUS_S_OK)
        return {};
    auto stream = rs.GetStream(column);
    if (!stream)
        return {};
    // The pieces are gathered as bytes and taken as UTF-16 units once, at the end: a piece may end
    // inside a unit or between the two halves of a pair, and no piece is a text of its own (a
    // converter would take a leading U+FEFF of a piece for a byte-order mark and drop it).
    QByteArray bytes;
    char piece[1024];
    ULONG got = 0;
    while (stream->Read(piece, sizeof piece, &got) == S_OK && got > 0)
        bytes.append(piece, qsizetype(got));
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

void DB_ExecSevenAtATime(oledb::Session& session, const QString& text, const std::vector<long>& ids,
                         const std::function<void(oledb::Rowset&)>& onRow)
{
    if (ids.empty())
        return;
    oledb::Command cmd(session, text); // parsed and found once for the whole set
    for (size_t start = 0; start < ids.size(); start += 7) {
        for (size_t k = 0; k < 7; ++k)
            cmd.SetI4(int(k) + 1, start + k < ids.size() ? qint32(ids[start + k]) : 0);
        oledb::Rowset rs = cmd.Execute();
        if (!onRow)
            continue;
        while (rs.MoveNext() == S_OK)
            onRow(rs);
    }
}

void DB_CopyStringParam(char16_t* destination, QString& source, int n)
{
    if (n <= 0)
        return;
    source.truncate(n - 1);
    std::memcpy(destination, source.utf16(), size_t(source.size()) * sizeof(char16_t));
    for (qsizetype i = source.size(); i < n; ++i)
        destination[i] = 0;
}
