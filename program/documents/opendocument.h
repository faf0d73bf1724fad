#pragma once
// Opening a document for the user (Workarea.OpenDocument): a document in the trash first shows
// its trash page; a document with a form opens its form.

#include "base/ui/hcdialog.h"

struct IDispatch;

enum : UINT {
    IDD_DOC_TRASH = 558,
    IDC_DOC_TRASH_DELETED = 1031, // when it went to the trash
    IDC_DOC_TRASH_DATE = 11064, // the document's own date
    IDC_DOC_TRASH_USER = 11065,
    IDC_DOC_TRASH_TAG = 1083,
    IDC_DOC_TRASH_FOLDER = 11067,
    IDS_DOC_TRASH_CAPTION = 22029, // "... %1" with the document id
    IDS_VIEW_DOCUMENT_DENIED = 28117, // "Просмотр документа или операции запрещен."
};

// The read-only page of a document in the trash: its name, the two dates of the trash record,
// who deleted it, its tag and its folder.
class CDocTrashDialog : public CHCDialog {
public:
    explicit CDocTrashDialog(long id) : CHCDialog(IDD_DOC_TRASH), m_id(id) {}
    BOOL OnInitDialog() override;
    long m_id;
};

// Shows the trash page of the document; nothing when the trash has no record of it. Always false.
bool ShowDocTrashProperties(long id);

// Opens the document; its cached operation with a reference for the caller, or null when the book
// has no such document or the user may not view it (already told).
IDispatch* OpenDocument(long id);
