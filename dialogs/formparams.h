#pragma once
// FORM_PARAMS_INFO: what the program hands a user dialog or a form that it runs for a document:
// the document, its folder and template, the project item that is run, and the kind of element
// the dialog was opened for with that element. Scripts read the values through the dialog's
// Map: Map(1) to Map(3) the document, folder and template, Map(4) the element's kind, Map(5)
// the element.

struct FORM_PARAMS_INFO {
    long DocumentID = 0;
    long FolderID = 0;
    long TemplateID = 0;
    long FormItemID = 0;
    long ElemType = -1; // none
    long ElemRef = 0;
};
