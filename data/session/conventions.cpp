#include "data/session/conventions.h"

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
    QString out;
    if (rs.GetStatus(column) != oledb::DBSTATUS_S_OK)
        return out;
    auto stream = rs.GetStream(column);
    if (!stream)
        return out;
    char16_t piece[512 + 1];
    ULONG got = 0;
    while (stream->Read(piece, 1024, &got) == S_OK && got > 0) {
        piece[got / 2] = 0;
        out += QString::fromUtf16(piece, qsizetype(got / 2));
    }
    return out;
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
