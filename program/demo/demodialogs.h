#pragma once
// The user dialogs through which the demo's documents are entered: one per kind of document, each
// a project item of the book (its form) kept in a file beside the book.

#include <QString>

enum class DemoDialogKind { CashReceipt, BankPayment, Sale, Purchase, AccountingNote };

struct DemoDialog {
    DemoDialogKind kind;
    const char16_t* name; // the dialog's caption and the form's name
    const char16_t* shortName; // shown after the document number
    const char16_t* memo;
    const char16_t* file; // beside the book
};

const DemoDialog& DemoDialogOf(DemoDialogKind kind);

// Writes the dialog's file; `formId` is the project item the dialog gives the documents it makes.
bool WriteDemoDialog(const DemoDialog& dialog, const QString& path, long formId);
