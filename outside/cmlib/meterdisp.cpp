// The progress meter that scripts get from the global object: a caption and a bar in the main
// window's status bar while it is open. Its position is kept also where there is no window, so a
// script reads back what it set.
#include "outside/cmlib/cmlib.h"
#include "outside/cmlib/cmstrings.h"

#include "base/ui/controls.h"
#include "platform/com/automationobject.h"

#include <memory>

namespace {

// {5B1E7C44-6A0D-4F0B-9C7E-2D44A1C0B731}
constexpr GUID IID_IMcmMeter{0x5b1e7c44, 0x6a0d, 0x4f0b, {0x9c, 0x7e, 0x2d, 0x44, 0xa1, 0xc0, 0xb7, 0x31}};

class CMeterDisp : public CAutomationObject {
public:
    CMeterDisp() { EnableAutomation(); }
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap(); }
    static const DispatchMap& dispatchMap()
    {
        static const DispatchMap map = [] {
            DispatchMap m(QStringLiteral("IMeter"), IID_IMcmMeter);
            m.setDocumentation(CmLoadString(IDS_CM_METER_CLASS));
            DispatchMapBuilder<CMeterDisp>(m)
                .method(u"Open", 1, &CMeterDisp::Open, {u"Caption", u"Lower", u"Upper"})
                .property(u"Pos", 2, &CMeterDisp::GetPos, &CMeterDisp::SetPos)
                .method(u"Close", 3, &CMeterDisp::Close)
                .readOnly(u"Lower", 4, &CMeterDisp::GetLower)
                .readOnly(u"Upper", 5, &CMeterDisp::GetUpper)
                .readOnly(u"IsOpen", 6, &CMeterDisp::IsOpen);
            return m;
        }();
        return map;
    }

private:
    // A meter opened again replaces the one shown.
    void Open(const QString& caption, LONG lower, LONG upper)
    {
        m_meter.reset();
        m_lower = lower;
        m_upper = upper < lower ? lower : upper;
        m_pos = m_lower;
        m_open = true;
        m_meter = std::make_unique<CMeter>(caption, int(m_lower), int(m_upper));
    }
    LONG GetPos() { return m_pos; }
    // The position stays inside the range.
    void SetPos(LONG pos)
    {
        m_pos = qBound(m_lower, pos, m_upper);
        if (m_meter)
            m_meter->SetPos(int(m_pos));
    }
    void Close()
    {
        m_meter.reset();
        m_open = false;
    }
    LONG GetLower() { return m_lower; }
    LONG GetUpper() { return m_upper; }
    bool IsOpen() { return m_open; }

    std::unique_ptr<CMeter> m_meter;
    LONG m_lower = 0, m_upper = 100, m_pos = 0;
    bool m_open = false;
};

} // namespace

IDispatch* mcmGetBasicMeterDisp()
{
    auto* meter = new CMeterDisp;
    IDispatch* dispatch = meter->GetIDispatch(true);
    meter->ExternalRelease(); // the caller's reference is the only one
    return dispatch;
}
