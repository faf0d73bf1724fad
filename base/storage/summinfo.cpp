/*
 * Keeps the summary properties of a compound document in an in-memory property set and moves that
 * set to and from one stream of a storage. The constructor fills a complete default section, and
 * the setters and counters then overwrite single properties through section(). Nothing reaches the
 * storage until WriteToStorage, while ReadFromStorage replaces the whole set, including changes
 * not yet written. The start of the editing time lives only in the object, so it is not saved with
 * the set.
 */
#include "base/storage/summinfo.h"

#include "platform/core/ansi.h"
#include "platform/core/variant.h"
#include "platform/storage/storage.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr SHORT kAnsiCodePage = 1251;
constexpr qsizetype kTextBuffer = 1024; // the setters' conversion buffer, zero included

} // namespace

CSummInfo::CSummInfo() : m_set(std::make_unique<CPropertySet2>())
{
    m_set->SetFormatVersion(0);
    m_set->SetClassID(FMTID_SummaryInformation);
    m_summary = m_set->AddSection(FMTID_SummaryInformation);
    const ULONGLONG zeroTime = 0;
    const LONG zero = 0;
    // The order of these Set calls becomes the order of the properties in the stream, which is why
    // the save date comes before the creation date there.
    m_summary->Set(PIDSI_CODEPAGE, &kAnsiCodePage, VT_I2);
    for (DWORD id : {PIDSI_TITLE, PIDSI_SUBJECT, PIDSI_AUTHOR, PIDSI_KEYWORDS, PIDSI_COMMENTS, PIDSI_LASTAUTHOR})
        m_summary->Set(id, "", VT_LPSTR);
    m_summary->Set(PIDSI_REVNUMBER, "0", VT_LPSTR);
    m_summary->Set(PIDSI_EDITTIME, &zeroTime, VT_FILETIME);
    m_summary->Set(PIDSI_LASTSAVE_DTM, &zeroTime, VT_FILETIME);
    m_summary->Set(PIDSI_CREATE_DTM, &zeroTime, VT_FILETIME);
    m_summary->Set(PIDSI_APPNAME, "", VT_LPSTR);
    m_summary->Set(0x80000002u, &zero, VT_I4);
}

QString CSummInfo::StreamName()
{
    return QString(QChar(5)) + QStringLiteral("SummaryInformation");
}

CPropertySetSection* CSummInfo::section()
{
    // m_summary is null after reading a set that has no such section; the setters then start a new
    // one.
    if (!m_summary)
        m_summary = m_set->AddSection(FMTID_SummaryInformation);
    return m_summary;
}

int CSummInfo::setText(DWORD id, const QString& text)
{
    // A text the code page cannot hold is stored empty; a longer one than the
    // buffer is cut to it.
    QByteArray ansi = IsAnsiRepresentable(text) ? QStringToAnsi(text) : QByteArray();
    // At most 1,023 bytes stay, so a 1,500-byte title loses its last 477.
    ansi.truncate(kTextBuffer - 1);
    return section()->Set(id, ansi.constData(), VT_LPSTR);
}

int CSummInfo::SetTitle(const QString& title)
{
    return setText(PIDSI_TITLE, title);
}
int CSummInfo::SetLastAuthor(const QString& author)
{
    return setText(PIDSI_LASTAUTHOR, author);
}
int CSummInfo::SetAppname(const QString& name)
{
    return setText(PIDSI_APPNAME, name);
}

QString CSummInfo::GetAuthor() const
{
    DWORD size = 0;
    const char* p = m_summary ? static_cast<const char*>(m_summary->Get(PIDSI_AUTHOR, &size)) : nullptr;
    if (!p || size == 0)
        return QString();
    return AnsiToQString(p, qsizetype(strnlen(p, size)));
}

int CSummInfo::IncrRevNum()
{
    DWORD size = 0;
    const char* p = static_cast<const char*>(section()->Get(PIDSI_REVNUMBER, &size));
    // The revision is an unsigned 32-bit decimal; text that does not begin with
    // one counts as 0, so the next revision is 1.
    DWORD revision = 0;
    if (p && size) {
        // The copy ends in a zero even if the stored bytes do not, which strtoul needs to stop.
        const QByteArray text(p, qsizetype(strnlen(p, size)));
        revision = DWORD(std::strtoul(text.constData(), nullptr, 10));
    }
    // The sum is 32-bit and wraps: "41 draft" gives "42", but "4294967295" gives "0".
    const QByteArray next = QByteArray::number(revision + 1);
    return section()->Set(PIDSI_REVNUMBER, next.constData(), VT_LPSTR);
}

void CSummInfo::StartEditTimeCount()
{
    m_editStart = CoFileTimeNow();
}

int CSummInfo::AddCountToEditTime()
{
    DWORD size = 0;
    const void* p = section()->Get(PIDSI_EDITTIME, &size);
    ULONGLONG total = 0;
    if (p && size == 8)
        std::memcpy(&total, p, 8);
    // Counts in units of 100 ns. StartEditTimeCount must have run before: from the initial 0 the
    // difference would be the whole current file time.
    total += CoFileTimeNow() - m_editStart;
    return section()->Set(PIDSI_EDITTIME, &total, VT_FILETIME);
}

int CSummInfo::setTime(DWORD id, ULONGLONG time)
{
    return section()->Set(id, &time, VT_FILETIME);
}
int CSummInfo::RecordCreateDate()
{
    return setTime(PIDSI_CREATE_DTM, CoFileTimeNow());
}
int CSummInfo::RecordSaveDate()
{
    return setTime(PIDSI_LASTSAVE_DTM, CoFileTimeNow());
}

int CSummInfo::WriteToStorage(IStorage* storage)
{
    if (!storage)
        return 0;
    IStream* stream = nullptr;
    if (FAILED(storage->CreateStream(StreamName(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &stream)))
        return 0;
    const BOOL written = m_set->WriteToStream(stream);
    stream->Release();
    if (!written)
        return 0;
    // In a transacted storage the new stream becomes permanent only with this commit.
    return SUCCEEDED(storage->Commit(STGC_DEFAULT)) ? 1 : 0;
}

int CSummInfo::ReadFromStorage(IStorage* storage)
{
    if (!storage)
        return 0;
    IStream* stream = nullptr;
    if (FAILED(storage->OpenStream(StreamName(), STGM_READ | STGM_SHARE_EXCLUSIVE, &stream)))
        return 0;
    auto set = std::make_unique<CPropertySet2>();
    const BOOL read = set->ReadFromStream(stream);
    stream->Release();
    if (!read)
        return 0;
    // The old set is given up only after a complete read. It owned the section m_summary pointed
    // to, so the pointer must be fetched again at once.
    m_set = std::move(set);
    m_summary = m_set->GetSection(FMTID_SummaryInformation);
    return 1;
}
