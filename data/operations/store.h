#pragma once
// Stored operations outside the full save: moves between folders, the recycle bin, the properties
// record, the next automatic document number, small look-ups, and the currency rows of one
// transaction.

#include "data/operations/records.h"

struct OPERATION_PROP_INFO {
    long ID = 0; // set by the caller before loading
    WStrField<512> Name;
    WStrField<512> Memo;
    WStrField<102> Tag;
    WStrField<8> XStatus;
    COleVariant TimeStamp; // when the document was last saved
    long FolderID = 0;
    long TemplateID = 0;
    long StateID = 0;
    long ChangeFlags = 0; // for saving: ocName, ocMemo, ocTag of the texts that changed

    // 1 loaded, 3 no such operation (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
    // Writes the texts whose change bit is set.
    bool DB_Save();
};

struct OPERATION_TRASH_INFO {
    long ID = 0; // set by the caller before loading
    WStrField<258> UserName; // who deleted the operation
    COleVariant DeleteTime;
    COleVariant Date;
    WStrField<512> Name;
    WStrField<102> Tag;
    long FolderID = 0;

    // 1 loaded, 3 not in the recycle bin (the record unchanged), 2 after a reported failure.
    LoadResult DB_Load();
};

// The currency rows of one transaction; the record passed is the query's buffer.
class DBC_TRANS_CY {
public:
    virtual ~DBC_TRANS_CY() = default;
    virtual void OnRow(TRANSACTION_INFO::TRANS_CY_INFO& row) = 0;
    bool QueryTrans(long transactionId);
};

// Each returns false (0, an empty text) after a failure, which has been reported.
bool DB_Operation_ToTrash(long id);
bool DB_Operation_FromTrash(long id);
bool DB_Operation_RemoveFromTrash(long id); // for good
bool DB_TrashEmpty();
// True only when the book answered that the own company's recycle bin is empty.
bool DB_IsTrashEmtpy();
// Moves every operation of the array, in one transaction: all of them or none.
bool DB_Operation_Move(const std::vector<long>& ids, long folderId);
long DB_Operation_GetFolder(long id);
// The next number of the autonumbering rule; empty when the rule gives none.
QString DB_Operation_Autonum(long ruleId);
// The same for a save that must not go on without its number: false when the request failed (the
// failure reported), true with the number (empty only when the rule gives none).
bool DB_Operation_Autonum(long ruleId, QString& number);
