#pragma once
// CStartPageView: the HTML start page of the web layout, and the object its scripts reach as
// "Workarea" (only pages of the program's own resources get it).

#include "program/workview/webpages.h"

#include <QObject>

#include <functional>

class CWorkareaBridge : public QObject {
    Q_OBJECT
    // The page's side of the channel keeps a copy of each property, brought up to date by its
    // notify signal.
    Q_PROPERTY(QString Title READ Title NOTIFY Changed)
    Q_PROPERTY(bool IsOpen READ IsOpen NOTIFY Changed)
public:
    using QObject::QObject;
    std::function<void(const QString& link)> navigate;
    std::function<void(int command)> showView;
    std::function<QString()> title;
    std::function<bool()> isOpen;

    QString Title() const { return title ? title() : QString(); }
    bool IsOpen() const { return isOpen && isOpen(); }

signals:
    // The book was opened or closed: the title and the open state may differ.
    void Changed();

public slots:
    // Goes to a place of the book given as a link text ("Main!agent=7").
    void Navigate(const QString& link);
    // Shows the work layout with the view of a command (30815-30822).
    void ShowView(int command);
};

class CStartPageView : public CTabWebPane {
public:
    explicit CStartPageView(QWidget* parent = nullptr);
    // The page for the state of the book: the book's own pages when its folders have them, else
    // the program's page.
    void LoadStartPage(bool databaseOpen, const std::function<QString(const QString&)>& findFile);
    void LoadBlank();
    // The web bar's commands (ID_WEB_BACK, ID_WEB_FORWARD, ID_WEB_HOME): back and forward in the
    // pages seen, home to the start page loaded last.
    bool CanGoBack();
    bool CanGoForward();
    void GoBack();
    void GoForward();
    void GoHome();
    // Message WM_ZEM_DOCSCHANGED: documents changed (2 new, 3 changed, 4 deleted); ignored while hidden.
    void OnDocumentsChanged(long what, long id);

private:
    QUrl m_home;
};

// Registers the commands of the start page's bar with the main frame; they act on the start page
// shown, and are disabled while none is (back and forward also while they have nowhere to go).
void RegisterStartPageCommands();
