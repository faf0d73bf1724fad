#pragma once
// The utilities that need the user-interface layer: documents' frames, opening web pages and
// date formats kept as string resources.

#include "platform/core/datetime.h"
#include "platform/core/types.h"

#include <QString>

class CCharFormat;
class CDocument;
class CFrameWnd;
struct IDispatch;
struct LOGFONT;

// The parent frame of the document's first view; null when the document has no view.
CFrameWnd* extGetDocumentParentFrame(const CDocument* document);

// Opens a web page in the desktop's browser. Only web addresses (http, https) and local HTML
// pages (file URLs ending in .htm or .html) are opened: other schemes could start programs.
// When the page cannot be opened, the message of the string resource `messageId` is shown and
// the result is false. `show` is kept for callers; the desktop always shows the page.
bool extStartInternetExplorer(const QString& url, UINT messageId, bool show = true);

// extFormatDateTimeFormat with the format text taken from a string resource.
QString extFormatDateTimeFormat(UINT formatId, const COleDateTime& date);

// "Arial 10 pt." of a font description measured on the screen.
QString extLogFont2Text(const LOGFONT& font);

// Fills a character format from the properties of a standard font object: face name (at most
// 31 characters), size (height in twips), bold, italic, underline, strikethrough and character
// set. Other fields, the mask among them, keep their values. A property the object cannot give
// throws, as any failed automation call does.
void extFontDisp2CharFormat(IDispatch* font, CCharFormat& format);
