#pragma once
// FORM_PARAMS_INFO: what the program hands a user dialog or a form that it runs for a document:
// the document, its folder and template, the project item that is run, and the element field.
// Scripts read the values through the running dialog's Map.

struct FORM_PARAMS_INFO {
    long DocumentID = 0;
    long FolderID = 0;
    long TemplateID = 0;
    long FormItemID = 0;
    long Field = -1;
    void* Extra = nullptr;
};
