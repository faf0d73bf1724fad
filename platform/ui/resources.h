#pragma once
// Resources by id: strings, menus, accelerators, tool bars, bitmaps, icons, cursors and dialog
// templates, held in two resource libraries: the neutral one ("lngneu74.rll": images, tool bars,
// accelerators, cursors) and one language library ("lngrus74.rll", "lngukr74.rll" or
// "lngeng74.rll": strings, menus, dialog templates). A look-up asks the language library first,
// then the neutral one, as the class library's resource search does.

#include "platform/ui/wintypes.h"

#include <QCursor>
#include <QIcon>
#include <QKeySequence>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QMenu;
class QMenuBar;

struct ACCEL {
    QKeySequence key;
    UINT cmd = 0;
};

struct MenuItemTemplate {
    QString text; // "&Text\tShortcut"
    UINT id = 0; // 0 for a popup or a separator
    bool separator = false;
    std::vector<MenuItemTemplate> children; // a popup when not empty (or marked popup)
    bool popup = false;
};

struct ToolBarTemplate {
    UINT id = 0;
    int cx = 16;
    int cy = 16;
    std::vector<UINT> commands; // 0 = separator
};

struct ControlTemplate {
    QString kind; // LTEXT, EDITTEXT, PUSHBUTTON, ... as in a resource script
    int id = IDC_STATIC;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    QStringList styles; // upper-case style words
    QString text;
    bool hasStyle(const char* s) const { return styles.contains(QLatin1String(s)); }
};

struct DialogTemplate {
    UINT id = 0;
    int cx = 0, cy = 0; // dialog units
    QString caption;
    QString fontFace = QStringLiteral("MS Shell Dlg");
    int pointSize = 8;
    QStringList styles;
    std::vector<ControlTemplate> controls;
    bool hasStyle(const char* s) const { return styles.contains(QLatin1String(s)); }
};

class CResources {
public:
    // Loads the two libraries (files of our own format), replacing those loaded before. Either
    // path may be empty. False when a named file cannot be loaded; nothing is half loaded then.
    static bool LoadLibraries(const QString& neutralPath, const QString& languagePath);
    static void UnloadLibraries();
    static QString NeutralPath();
    static QString LanguagePath();

    // The language library's file name for the options flag word: bit 24 English, else bit 23
    // Ukrainian, else Russian.
    static QString LanguageLibraryName(DWORD optionFlags);
    // Makes Qt's own texts (an edit's menu, standard buttons, file and colour dialogs) and its
    // calendars speak the interface language of the flag word, as the language library does: the
    // default locale becomes that language's and Qt's translation of it is installed when the
    // system has one. Called again, it replaces the language set before.
    static void SetToolkitLanguage(DWORD optionFlags);
    // The folder that holds the built libraries: the environment's ZEMVIK_RESOURCE_DIR, else the
    // program's own folder.
    static QString LibraryFolder();

    static std::optional<QString> FindString(UINT id);
    static QString LoadString(UINT id); // empty when absent
    static std::optional<MenuItemTemplate> LoadMenu(UINT id);
    static std::vector<ACCEL> LoadAccelerators(UINT id);
    static std::optional<ToolBarTemplate> LoadToolBar(UINT id);
    // A bitmap strip: a tool bar's images (by id), or a named strip of the neutral library.
    static QPixmap LoadBitmap(UINT id);
    static QIcon LoadIcon(UINT id);
    // The image of a command id (tool bars and menus), null when none.
    static QPixmap CommandImage(UINT cmd);
    static std::optional<QCursor> LoadCursor(UINT id);
    static std::optional<DialogTemplate> LoadDialog(UINT id);
    // A file of the language library, else of the neutral one, by its name below the library's
    // root (the pages that browsers show from the libraries); null when neither holds it.
    static std::optional<QByteArray> LoadFile(const QString& name);

    // Parsers of the text sources (public for the build checks and tests).
    static std::optional<DialogTemplate> ParseDialog(const QString& text, QString* error = nullptr);
    static QStringList Tokenize(const QString& line);
};

// Fills a menu bar or a popup with the items of a menu template; each command's QAction carries
// its id in data().
void AfxBuildMenu(QMenuBar* bar, const MenuItemTemplate& menu);
void AfxBuildMenu(QMenu* popup, const MenuItemTemplate& menu);
UINT AfxActionId(const class QAction* action);

QString AfxLoadString(UINT id);
