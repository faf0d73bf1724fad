#pragma once
// The summary information of a compound document (title, authors, revision,
// dates, editing time, application name), kept as the standard property set
// in the stream "\005SummaryInformation" of the document's storage.

#include "base/storage/propertyset.h"

struct IStorage;

// {F29F85E0-4FF9-1068-AB91-08002B27B3D9}
inline constexpr GUID FMTID_SummaryInformation{0xF29F85E0,
                                               0x4FF9,
                                               0x1068,
                                               {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}};

inline constexpr DWORD PIDSI_CODEPAGE = 1;
inline constexpr DWORD PIDSI_TITLE = 2;
inline constexpr DWORD PIDSI_SUBJECT = 3;
inline constexpr DWORD PIDSI_AUTHOR = 4;
inline constexpr DWORD PIDSI_KEYWORDS = 5;
inline constexpr DWORD PIDSI_COMMENTS = 6;
inline constexpr DWORD PIDSI_LASTAUTHOR = 8;
inline constexpr DWORD PIDSI_REVNUMBER = 9;
inline constexpr DWORD PIDSI_EDITTIME = 10;
inline constexpr DWORD PIDSI_CREATE_DTM = 12;
inline constexpr DWORD PIDSI_LASTSAVE_DTM = 13;
inline constexpr DWORD PIDSI_APPNAME = 18;

class CSummInfo {
public:
    CSummInfo();

    int SetTitle(const QString& title);
    int SetLastAuthor(const QString& author);
    int SetAppname(const QString& name);
    QString GetAuthor() const;
    // The revision number read as an unsigned decimal, plus one ("9" becomes "10").
    int IncrRevNum();

    void StartEditTimeCount();
    // Adds the time since StartEditTimeCount to the total editing time; does not restart.
    int AddCountToEditTime();
    int RecordCreateDate();
    int RecordSaveDate();

    // 1 on success, 0 otherwise (null storage, stream or property-set failure).
    int WriteToStorage(IStorage* storage);
    // 1 on success; on failure the object stays as it was.
    int ReadFromStorage(IStorage* storage);

    const CPropertySet2& PropertySet() const { return *m_set; }
    // The name of the stream: the character 5 and "SummaryInformation".
    static QString StreamName();

private:
    CPropertySetSection* section(); // the summary section, added again if a read dropped it
    int setText(DWORD id, const QString& text);
    int setTime(DWORD id, ULONGLONG time);

    std::unique_ptr<CPropertySet2> m_set;
    CPropertySetSection* m_summary = nullptr;
    ULONGLONG m_editStart = 0;
};
