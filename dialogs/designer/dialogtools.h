#pragma once
// The designer's tools and its rectangle tracker.
//
// Every left-button press that the dialog frame does not take goes to the current tool: the
// select tool selects, moves and resizes items and selects by rubber band; one creation tool per
// item kind makes an item from the rectangle the user drags. The current tool kind is shared by
// every designer window of the process (0 the select tool, 1-18 the item kinds).
//
// CRectTrackerEx is the rectangle with eight handles that the designer draws around the dialog
// and the selected items, and tracks while the user drags: a press starts a tracking session
// that the view feeds with mouse moves and ends with the release (or cancels with Escape or the
// right button), so the mouse never runs a nested loop.

#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

class CDialogView;
class QPainter;

class CRectTrackerEx {
public:
    enum Hit {
        hitNothing = -1,
        hitTopLeft = 0,
        hitTopRight,
        hitBottomRight,
        hitBottomLeft,
        hitTop,
        hitRight,
        hitBottom,
        hitLeft,
        hitMiddle,
    };
    static constexpr int kHandleSize = 6;
    static constexpr int kAllHits = 0x1FF;

    // A tracker around a rectangle (pixels), its handles outside it; `dialogFrame` for the
    // dialog's own frame, which can only grow to the right and down.
    CRectTrackerEx(const QRect& rect, bool dialogFrame);
    // A tracker without a rectangle, for rubber bands.
    explicit CRectTrackerEx(bool dialogFrame = false);

    QRect m_rect;
    bool m_bDialogFrame = false;
    int m_nAllowedHits = kAllHits; // bit n allows hit n
    QSize m_sizeMin{0, 0};

    // The handles drawn: bottom-right, right and bottom for the dialog frame, all eight otherwise.
    int GetHandleMask() const { return m_bDialogFrame ? 0x64 : 0xFF; }
    QRect HandleRect(int hit) const;
    // The rectangle with its handles.
    QRect TrueRect() const;
    // The handle or the middle under the point (handles first), or hitNothing.
    int HitTest(QPoint point) const;
    // Whether the hit is allowed by the mask (the middle only for item trackers).
    bool IsAllowed(int hit) const { return hit >= 0 && (m_nAllowedHits >> hit & 1); }
    // The hatched border and the handles; filled handles for the allowed ones when asked.
    void Draw(QPainter& painter, bool filled) const;
    // The cursor shape of a handle (Qt::CursorShape), or -1 for none.
    static int CursorShape(int hit);

    // ---- tracking ----
    // Starts tracking `hit` (hitNothing: a rubber band from the point).
    void BeginTrack(int hit, QPoint start, bool allowInvert);
    void TrackTo(QPoint point);
    // The tracked rectangle (normalised); empty when the mouse never moved.
    QRect TrackedRect() const;
    bool HasMoved() const { return m_moved; }
    int TrackedHit() const { return m_trackHit; }

private:
    QRect m_startRect;
    QPoint m_start;
    int m_trackHit = hitNothing;
    bool m_allowInvert = true;
    bool m_moved = false;
    QRect m_tracked;
};

class CDialogTool {
public:
    explicit CDialogTool(int kind);
    virtual ~CDialogTool();
    CDialogTool(const CDialogTool&) = delete;
    CDialogTool& operator=(const CDialogTool&) = delete;

    const int m_nKind;
    // A press (client pixels of the view) with the button's key flags (MK_SHIFT = 4).
    virtual void OnLButtonDown(CDialogView* view, unsigned flags, QPoint point);
    // Makes the select tool current.
    static void ResetTool();

    static int CurrentKind();
    static void SetCurrentKind(int kind);
    // The context's tools, in the order the library lists them; the first of a kind is the one
    // used.
    static const std::vector<CDialogTool*>& Registry();
    // The tool for the current kind, or null.
    static CDialogTool* Current();
};

class CDialogSelectTool : public CDialogTool {
public:
    CDialogSelectTool() : CDialogTool(0) {}
    void OnLButtonDown(CDialogView* view, unsigned flags, QPoint point) override;
};

constexpr unsigned MK_SHIFT_ = 0x4;
constexpr unsigned MK_CONTROL_ = 0x8;
