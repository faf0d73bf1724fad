#pragma once
// The element object of one operation template or template group: its record, its form, its
// parameters and its links to other templates, and the members that scripts reach through the
// Template object. The element registry makes it for every template (kind 6).

#include "program/shell/node.h"

#include <vector>

class CParamCollection;
struct FULL_TEMPLATE_INFO;

class CTemplate : public CNode {
public:
    enum : DWORD { LinksLoaded = 0x100 };

    long m_nFormID = 0;
    QString m_strFileName;
    CParamCollection* m_pParams = nullptr;
    std::vector<long> m_linkedFrom; // templates that link to this one
    std::vector<long> m_linkedTo; // templates this one links to

    long GetElementType() const override { return etTemplate; }
    void Load() override;
    void Clear() override;
    void UpdateLabel() override;
    int GetImage() const override;
    bool Rename(const QString& text) override;
    bool CanDelete() override;
    bool Delete() override;
    IDispatch* GetParent() override;
    void CopyFrom(CNode* source) override;

    // Reads both link lists once per object; false after a reported failure.
    bool LoadLinks();
    bool AddLinkFrom(long id);
    bool AddLinkTo(long id);
    bool RemoveLinkFrom(long id);
    bool RemoveLinkTo(long id);
    // Releases the cached parameters; the next request builds them again.
    void DropParams();
    // Copies another object of the same template (base fields, form, file name); its link lists
    // are read again when next needed.
    void AssignTemplate(const CTemplate& source);

    const DispatchMap* GetDispatchMap() const override { return &templateMap(); }

private:
    static const DispatchMap& templateMap();
    // Automation members.
    SHORT GetImageProp() { return SHORT(GetImage() + 1); }
    IDispatch* GetParams();
    LONG GetFormID();
    void SetFormID(LONG id);
    IDispatch* GetNested();
    void SetScript(const QString& text);
    bool Save();
    QString GetScript();
    IDispatch* GetLinked(bool incoming);
    IDispatch* CreateDocument();
    IDispatch* GetOperations();
    bool AddLink(bool incoming, LONG id);
    bool RemoveLink(bool incoming, LONG id);
    void SetScriptFromFile(const QString& fileName);
};

// The tree image of a template kind: 29, 28 and 30 for kinds 1-3, 9 otherwise.
int GetTemplateImage(long kind);
// The template's cached object, made and loaded when missing; null for id 0.
CTemplate* TemplateNode(long id);
// Announces a changed template to every window and to the work area's script.
void NotifyTemplateChanged(long id);
// Stores a template's header from its property sheet and brings the cached object up to date.
bool SaveTemplateRecord(FULL_TEMPLATE_INFO& record);

// Makes the registry create these objects for templates.
void RegisterTemplateElement();
