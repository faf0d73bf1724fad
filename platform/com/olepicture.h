#pragma once
// The standard picture object (IPictureDisp): the bytes of an icon, bitmap, GIF, JPEG or PNG
// image as loaded from a file, with its kind and size. The object keeps the image as it came;
// the user interface decodes it for display.
//
// Properties (DISPIDs of the standard picture): Handle 0 (non-zero while a picture is loaded),
// hPal 2, Type 3 (PICTYPE_*), Width 4 and Height 5 in HIMETRIC units (0.01 mm; 96 pixels per inch).

#include <QByteArray>

#include "platform/com/automationobject.h"

extern const IID IID_IPicture;
extern const IID IID_IPictureDisp;
extern const CLSID CLSID_StdPicture;

inline constexpr SHORT PICTYPE_UNINITIALIZED = -1;
inline constexpr SHORT PICTYPE_NONE = 0;
inline constexpr SHORT PICTYPE_BITMAP = 1;
inline constexpr SHORT PICTYPE_METAFILE = 2;
inline constexpr SHORT PICTYPE_ICON = 3;
inline constexpr SHORT PICTYPE_ENHMETAFILE = 4;

class CStdPicture : public CAutomationObject {
public:
    CStdPicture();

    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap();

    // Reads the image's kind and size from its header; CTL_E_INVALIDPICTURE (nothing changed)
    // for data that is not a picture of a known format or is cut short.
    HRESULT load(const QByteArray& data);
    const QByteArray& data() const { return m_data; }
    QByteArray format() const { return m_format; } // "bmp", "gif", "jpeg", "png", "ico"

    LONG GetHandle() { return m_data.isEmpty() ? 0 : m_handle; }
    LONG GetHPal() { return m_hPal; }
    void SetHPal(LONG pal) { m_hPal = pal; }
    SHORT GetType() { return m_data.isEmpty() ? PICTYPE_NONE : m_type; }
    LONG GetWidth() { return m_width; }
    LONG GetHeight() { return m_height; }

protected:
    void* GetInterface(REFIID iid) override;

private:
    QByteArray m_data;
    QByteArray m_format;
    SHORT m_type = PICTYPE_NONE;
    LONG m_width = 0, m_height = 0; // HIMETRIC
    LONG m_hPal = 0;
    LONG m_handle;
};

// A picture object loaded from the bytes of an image file, answering QueryInterface(iid).
HRESULT OleLoadPictureFromBytes(const QByteArray& data, REFIID iid, void** ppv);
