#pragma once
// COperation: one accounting operation (a document) in memory and as a script object: its header,
// its transactions (CTransactionList, transaction.h), display texts, a state word, the mask of
// changed header fields that the save sends, and the gates every change passes (the document
// state, then the folder's right). Saved operations live in the process-wide cache
// (operationcache.h), one object per id; free ones are clones and new documents.

#include "data/operations/records.h"
#include "platform/core/currency.h"
#include "platform/core/datetime.h"
#include "platform/core/guid.h"
#include "platform/ui/cmdtarget.h"

#include <functional>
#include <set>
#include <vector>

class CTransactionList;
class CTransaction;
class CParamCollection;
class CFacts;
class CTemplateScript;

// The state word.
enum : unsigned long {
    kOpInBinder = 0x1,
    kOpModified = 0x10,
    kOpLoaded = 0x20,
    kOpLoadFailed = 0x40,
    kOpLockRecalc = 0x80,
    kOpDoneMask = 0xFF00,
    kOpFolderPending = 0x100000,
    kOpNoLockDate = 0x200000,
    // Its save was refused because another user changed the document since it was loaded: the
    // cache lets it go, so that the next request for the id reads the book's copy.
    kOpStale = 0x400000,
    kOpUiLocks = 0xFF000000,
};

// Folder rights of documents.
enum : unsigned long {
    kRightCreateDocs = 0x1000,
    kRightEditDocs = 0x2000,
    kRightDeleteDocs = 0x4000,
    kRightMoveDocs = 0x8000,
    kRightFileDocs = 0x100
};

class COperation : public CCmdTarget {
public:
    COperation();
    ~COperation() override;

    long m_id = 0;
    QString m_name, m_tag, m_memo;
    COleDateTime m_date;
    COleCurrency m_sum;
    QString m_docNo;
    long m_formId = 0, m_folderId = 0, m_templateId = 0, m_autoNumId = 0;
    ::GUID m_guid = GUID_NULL;
    long m_stateId = 0;
    QString m_xStatus;
    COleDateTime m_loadedDate;
    QString m_string[3];
    long m_long[3] = {};
    COleCurrency m_sumN[3];
    COleDateTime m_dateN[3];
    long m_link = 0;
    long m_binderId = 0;
    bool m_locked = false;
    bool m_missing = false; // the last load found no such operation in the book
    std::vector<CTransactionList*> m_lists; // owned references; a slot may be null
    unsigned long m_changes = 0;
    std::set<long> m_deletedRows;
    unsigned long m_state = 0;
    QString m_dateText, m_idText, m_sumText, m_stateText;
    // The texts of Date1-3 (day/month/year, empty when not set), Sum1-3 and Long1-3 (empty when 0).
    QString m_dateNText[3], m_sumNText[3], m_longNText[3];
    CParamCollection* m_params = nullptr; // owned reference, made on first use
    CFacts* m_facts = nullptr; // owned reference, for one actual date
    // The template script running on the operation while it is open (not owned): saves fire
    // its BeforeSave and AfterSave.
    CTemplateScript* m_runner = nullptr;

    // ---- the model ----
    bool IsModified() const { return m_state & kOpModified; }
    bool IsLoaded() const { return m_state & kOpLoaded; }
    void SetModified(bool modified);
    int DoneState() const { return int((m_state & kOpDoneMask) >> 8); }
    void SetDoneState(int state)
    {
        m_state = (m_state & ~kOpDoneMask) | ((static_cast<unsigned long>(state) & 0xFF) << 8);
    }
    bool InTrash() const { return DoneState() >= 100; }
    // The list of a 0-based transaction, made on first use.
    CTransactionList* GetTransList(long n);
    long IndexOfList(const CTransactionList* list) const;
    long ListCount() const { return long(m_lists.size()); }
    void RemoveList(long n);
    void InsertList(long n);
    void EnsureRows();
    void UpdateState();
    bool ToggleDone();
    void Clear();
    void ClearIds();
    void CopyTo(COperation& target) const;
    void UpdateDisplayTexts();
    void UpdateDateText();
    void LoadFormInfo();
    void SetDateAll(const COleDateTime& date);
    COleCurrency SumByAccount(long account, bool credit);
    COleCurrency SumByAccountCode(long account, bool credit);
    CTransaction* FindRowByAccount(long account, bool credit);
    int GetImage() const;

    // ---- the gates ----
    // The state's flag (with its refusal shown), then the folder's right (the data layer shows
    // its refusal); an operation never saved passes the folder.
    bool PassesGates(unsigned long stateFlags = 2) const;
    bool IsFolderRightEnabled(unsigned long right, bool show = true) const;
    static bool CheckLockDate(const COleDateTime& date, bool show);
    bool CanChangeDate() const;
    // What taking the document to the recycle bin, out of it or away for good asks: the folder's
    // delete right, the state's delete flag and the protected period, each refusal shown.
    bool MayDelete() const;

    // ---- load and save ----
    void Load();
    void EnsureLoaded();
    void FromInfo(const SHORT_OPERATION_INFO& info);
    void FillHeader(SHORT_OPERATION_INFO& info);
    // The full save: reloads and broadcasts after it. Raises 29100 without a date.
    bool Save(long flags);
    bool DoSave(long folder, long flags);
    void AfterSaveCleanup();
    void BroadcastSaved(bool isNew);
    bool Lock(long flags);
    bool Unlock();

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // ---- IOperation (operationauto.cpp) ----
private:
    template <class T>
    void setField(T& field, const T& value, unsigned long mask, bool load = true);
    void releaseLists();
    void releaseValues();
    bool checkDates();
    bool checkPlans();

    LONG GetID() { return m_id; }
    QString GetName() { return m_name; }
    void PutName(const QString& v);
    QString GetMemo() { return m_memo; }
    void PutMemo(const QString& v);
    bool GetIsNew() { return m_id == 0; }
    QString GetTag();
    void PutTag(const QString& v);
    bool GetModified() { return IsModified(); }
    void PutModified(bool v) { SetModified(v); }
    COleDateTime GetDate();
    void PutDate(const COleDateTime& v);
    LONG GetTransCount();
    void PutTransCount(LONG v);
    COleCurrency GetSum() { return m_sum; }
    void PutSum(const COleCurrency& v);
    QString GetDocNo() { return m_docNo; }
    void PutDocNo(const QString& v);
    LONG GetFormID() { return m_formId; }
    void PutFormID(LONG v);
    IDispatch* GetParams();
    QString GetTypeName() { return QStringLiteral("Operation"); }
    bool GetLockRecalc() { return m_state & kOpLockRecalc; }
    void PutLockRecalc(bool v);
    LONG GetTemplateID() { return m_templateId; }
    void PutTemplateID(LONG v);
    LONG GetAutoNumID() { return m_autoNumId; }
    void PutAutoNumID(LONG v) { m_autoNumId = v; }
    template <int N>
    QString GetString();
    template <int N>
    void PutString(const QString& v);
    template <int N>
    LONG GetLong();
    template <int N>
    void PutLong(LONG v);
    template <int N>
    COleCurrency GetSumN();
    template <int N>
    void PutSumN(const COleCurrency& v);
    template <int N>
    COleDateTime GetDateN();
    template <int N>
    void PutDateN(const COleDateTime& v);
    IDispatch* GetFolder();
    bool GetDone();
    void PutDone(bool v);
    LONG GetLink() { return m_link; }
    void PutLink(LONG v);
    IDispatch* GetLinked();
    IDispatch* GetBinders();
    bool GetLockDate() { return !(m_state & kOpNoLockDate); }
    void PutLockDate(bool v);
    QString GetGUID();
    LONG GetInherit();
    void PutInherit(LONG v);
    QString GetState() { return m_stateText; }
    void PutState(const QString& v);
    QString GetMemo2() { return m_memo; }
    void PutMemo2(const QString& v);
    bool GetDeleted() { return InTrash(); }
    IDispatch* GetTransListDisp(LONG index);
    IDispatch* GetTrans(LONG transNo, const COleVariant& lineNo);
    QString GetFormName();
    QString GetName2() { return m_name; }
    void PutName2(const QString& v);
    QString GetXStatus() { return m_xStatus; }
    void PutXStatus(const QString& v);

    void CopyAccounts(SHORT dst, bool dstCr, SHORT src, bool srcCr, const COleVariant& single);
    void CopyAgents(SHORT dst, bool dstFrom, SHORT src, bool srcFrom, const COleVariant& single);
    void CopyEntities(SHORT dst, SHORT src);
    void CopySeries(SHORT dst, SHORT src);
    void CopyEntSeries(LONG dst, LONG src);
    void SetFolder(LONG id, const COleVariant& newOnly);
    void Autonum();
    void LockUI(LONG flags);
    void CalcSum(const QString& formula);
    void Pack();
    void New();
    void DeleteTransList(LONG index);
    IDispatch* Clone(const COleVariant& flags);
    void LinkTo(LONG docId);
    bool SaveMember(const COleVariant& flags);
    void SetDate(const COleDateTime& date);
    void Reload();
    IDispatch* FindTransNB(const QString& criteria, const COleVariant& value);
    COleCurrency FindSum(const QString& criteria, const COleVariant& value);
    bool SaveState(const QString& state, const COleVariant& flags);
    void CanClose(IDispatch* saveFunc, VARIANT* cancel);
    bool LockMember(const COleVariant& flags) { return Lock(optionalFlags(flags)); }
    bool UnlockMember(const COleVariant&) { return Unlock(); }
    void EnumTrans(IDispatch* callback, VARIANT* param);
    IDispatch* FindTrans(IDispatch* callback, const COleVariant& param1, const COleVariant& param2);
    void SetExtraData(const QString& text);
    QString GetExtraData();
    void SetOwner(LONG companyId);
    IDispatch* GetTemplateInvoker2();
    void CopyCurs(SHORT dst, SHORT src);
    void ShowLinks();
    void ShowBinders();
    void ShowTrans(const COleVariant& transPage, const COleVariant& flags);
    void CopyMiscs(LONG no, SHORT dst, SHORT src);
    bool BrowseTemplate(const COleVariant& flags);
    IDispatch* GetTemplateInvoker(const COleVariant& id);
    IDispatch* GetFacts(const COleVariant& date, const COleVariant& flags);
    void ShowProps();

    static long optionalFlags(const COleVariant& v);
    // The list of a 1-based number given by a script: 29002 outside 1..count.
    CTransactionList* scriptList(long number);
    // Copies row values from transaction `src` into `dst` (1-based): over the used rows of Dst
    // (byDst) or of Src, cutting Dst to that count when asked; `copy` says whether a row changed.
    void copyRows(long dst, long src, bool byDst, bool cut,
                  const std::function<bool(CTransaction&, const CTransaction&)>& copy);
    long usedRowsOf(long number) const;
};

// A date of a new document outside the protected period moves to its first bound (or its last
// when only that is set); `second`, when not set, takes the same value.
void ClampDateToOpenPeriod(COleDateTime& date, COleDateTime& second);
