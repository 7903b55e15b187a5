/*
 * Picks the port implementation on each open by the name: a network address goes to a NetworkPort,
 * any other name to the system's serial device, and every other call is passed to whichever was
 * opened last. One instance of each kind is kept and reused, created on first need. Read time-outs
 * are remembered so that a port created later starts with them. Before the first open every call
 * answers as for a closed port: nothing read or written, no failure, no error text.
 */
#include "link/netaddress.h"
#include "link/networkport.h"
#include "link/serialport.h"

namespace {

// Chooses at each open, by the name, between the network port and the system's serial device, so
// that the link and everything above it take either without knowing which.
class PortByName final : public SerialPort {
public:
    bool open(const QString& name, int32_t speed) override
    {
        // The same name test picks both the slot and, below, the kind created in it, so a slot
        // only ever holds the kind its test chose.
        std::unique_ptr<SerialPort>& chosen = IsNetworkPortName(name) ? m_network : m_device;
        if (!chosen)
            chosen = IsNetworkPortName(name) ? std::make_unique<NetworkPort>() : CreateDevicePort();
        // Switching kind closes the other port first; reopening the same kind leaves any closing
        // to that port's own open.
        if (m_current && m_current != chosen.get())
            m_current->close();
        m_current = chosen.get();
        // Set before every open, because the chosen port may be new or may have missed time-out
        // changes made while the other kind was current.
        m_current->setReadTimeouts(m_intervalMs, m_totalMs);
        return m_current->open(name, speed);
    }
    void close() override
    {
        if (m_current)
            m_current->close();
    }
    bool isOpen() const override { return m_current && m_current->isOpen(); }
    void setReadTimeouts(int intervalMs, int totalMs) override
    {
        m_intervalMs = intervalMs;
        m_totalMs = totalMs;
        if (m_current)
            m_current->setReadTimeouts(intervalMs, totalMs);
    }
    void purge() override
    {
        if (m_current)
            m_current->purge();
    }
    int64_t write(const uint8_t* data, int64_t size) override { return m_current ? m_current->write(data, size) : 0; }
    int64_t read(uint8_t* data, int64_t max) override { return m_current ? m_current->read(data, max) : 0; }
    int bytesQueued() const override { return m_current ? m_current->bytesQueued() : 0; }
    PortOpenFailure openFailure() const override
    {
        return m_current ? m_current->openFailure() : PortOpenFailure::None;
    }
    QString errorString() const override { return m_current ? m_current->errorString() : QString(); }
    bool refusedAfterOpen() const override { return m_current && m_current->refusedAfterOpen(); }
    bool setSpeed(int32_t speed) override { return m_current && m_current->setSpeed(speed); }
    bool broken() const override { return m_current && m_current->broken(); }
    void endRun() override
    {
        if (m_current)
            m_current->endRun();
    }

private:
    std::unique_ptr<SerialPort> m_device;
    std::unique_ptr<SerialPort> m_network;
    SerialPort* m_current = nullptr;
    int m_intervalMs = 1500;
    int m_totalMs = 3500;
};

}  // namespace

std::unique_ptr<SerialPort> CreateSerialPort()
{
    return std::make_unique<PortByName>();
}
