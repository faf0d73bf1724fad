#include "outside/forms/formmanager.h"

#include "platform/ui/resources.h"

#include <QApplication>
#include <QMessageBox>

namespace {

constexpr unsigned IDS_FORMS_UNAVAILABLE = 46200;

void showNotice(const QString& path)
{
    QString text = CResources::LoadString(IDS_FORMS_UNAVAILABLE);
    if (text.isEmpty())
        text = QStringLiteral("Forms are not available in this version: %1");
    QMessageBox::information(QApplication::activeWindow(), QString(), text.arg(path));
}

FormsUnavailableNotice g_notice = &showNotice;

} // namespace

void SetFormsUnavailableNotice(FormsUnavailableNotice notice)
{
    g_notice = notice ? notice : &showNotice;
}

CFormManager* extGetFormManager()
{
    static CFormManager manager;
    return &manager;
}

void CFormManager::Initialize()
{
    m_initialized = true;
}

void CFormManager::Cleanup()
{
    m_initialized = false;
}

void* CFormManager::OpenForm(const QString& path, bool, bool)
{
    g_notice(path);
    return nullptr;
}

void* CFormManager::OpenFormWithParam(const QString& nameOrPath, const FORM_PARAMS_INFO&, bool, bool)
{
    g_notice(nameOrPath);
    return nullptr;
}
