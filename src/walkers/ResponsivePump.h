// The responsiveness pump: long loops on the main thread call KeepResponsive often and cheaply; at
// most every 200 ms it lets the window process its pending messages and repaint. On a worker
// thread the same call only yields now and then. Process-wide, one set of time stamps.
#pragma once

#include <cstdint>

namespace kw {

class IResponsivePumpHost {
public:
    virtual ~IResponsivePumpHost() = default;
    virtual std::uint64_t TickCount() const = 0;
    virtual bool IsMainThread() = 0;
    virtual void ProcessMessages() = 0;
    // Repaints the main window at once when it exists, is visible and is not fading out.
    virtual void Repaint() {}
    virtual void Yield() = 0;
};

// Installs the host and takes the start stamp (program start); nullptr switches the pump off.
void SetResponsivePumpHost(IResponsivePumpHost* Host, std::uint64_t StartStamp);

// The gate every call site uses. CallerID names the call site for diagnostics only.
void KeepResponsive(const char* CallerID);
// The pump proper; Force skips the time gates.
void ResponsivePump(const char* CallerID, bool Force, std::uint64_t Now);

} // namespace kw
