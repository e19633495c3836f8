#include "framework/PostedPayload.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Quillmark::WindowApiHelpers {

namespace {

struct InFlight {
    unsigned long long serial;
    void* payload;
    HWND window;
    UINT message;
    WPARAM wParam;
    PostedPayloadDetail::Release release;
    // Being handled by the window it was posted to.
    bool delivering;
};

// The payloads in flight. Few at a time, so a vector searched from the front.
class InFlightTable {
public:
    ~InFlightTable()
    {
        // Whatever was never delivered by the end of the process.
        for (const InFlight& record : m_records) {
            record.release(record.payload);
        }
    }

    unsigned long long Add(void* payload, HWND window, UINT message, WPARAM wParam,
                           PostedPayloadDetail::Release release)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const unsigned long long serial = ++m_lastSerial;
        m_records.push_back(InFlight{serial, payload, window, message, wParam, release, false});
        m_count = m_records.size();
        return serial;
    }

    // The record of that serial, out of the table; its release is null when there was none.
    InFlight Remove(unsigned long long serial)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto at = m_records.begin(); at != m_records.end(); ++at) {
            if (at->serial == serial) {
                return TakeOut(at);
            }
        }
        return InFlight{};
    }

    // A record of the payload out of the table, the one being delivered first.
    bool RemovePayload(void* payload)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto found = m_records.end();
        for (auto at = m_records.begin(); at != m_records.end(); ++at) {
            if (at->payload == payload && (found == m_records.end() || (at->delivering && !found->delivering))) {
                found = at;
            }
        }
        if (found == m_records.end()) {
            return false;
        }
        TakeOut(found);
        return true;
    }

    // Marks the record of this message as being delivered; its serial, 0 when there is none.
    unsigned long long StartDelivery(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Nearly every message finds nothing in flight; it does not wait for the lock.
        if (m_count == 0) {
            return 0;
        }
        std::lock_guard<std::mutex> lock(m_lock);
        for (InFlight& record : m_records) {
            if (!record.delivering && record.window == window && record.message == message &&
                record.wParam == wParam && reinterpret_cast<LPARAM>(record.payload) == lParam) {
                record.delivering = true;
                return record.serial;
            }
        }
        return 0;
    }

    std::vector<InFlight> RemoveUndelivered(HWND window)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<InFlight> removed;
        for (auto at = m_records.begin(); at != m_records.end();) {
            if (at->window == window && !at->delivering) {
                removed.push_back(*at);
                at = m_records.erase(at);
            } else {
                ++at;
            }
        }
        m_count = m_records.size();
        return removed;
    }

private:
    InFlight TakeOut(std::vector<InFlight>::iterator at)
    {
        const InFlight record = *at;
        m_records.erase(at);
        m_count = m_records.size();
        return record;
    }

    std::mutex m_lock;
    std::vector<InFlight> m_records;
    std::atomic<size_t> m_count{0};
    unsigned long long m_lastSerial = 0;
};

InFlightTable& Table()
{
    static InFlightTable table;
    return table;
}

} // namespace

namespace PostedPayloadDetail {

bool Post(HWND window, UINT message, WPARAM wParam, void* payload, Release release)
{
    // Without a window the message would land in the calling thread's own queue.
    if (window == nullptr) {
        release(payload);
        return false;
    }
    // In the table before it is posted, so it is known however soon the receiver runs.
    const unsigned long long serial = Table().Add(payload, window, message, wParam, release);
    if (PostMessageW(window, message, wParam, reinterpret_cast<LPARAM>(payload))) {
        return true;
    }
    if (Table().Remove(serial).release != nullptr) {
        release(payload);
    }
    return false;
}

bool Take(LPARAM lParam)
{
    return lParam != 0 && Table().RemovePayload(reinterpret_cast<void*>(lParam));
}

} // namespace PostedPayloadDetail

PostedPayloadDelivery::PostedPayloadDelivery(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    : m_serial(Table().StartDelivery(window, message, wParam, lParam))
{
}

PostedPayloadDelivery::~PostedPayloadDelivery()
{
    if (m_serial == 0) {
        return;
    }
    // Gone from the table when the receiver took it.
    const InFlight record = Table().Remove(m_serial);
    if (record.release != nullptr) {
        record.release(record.payload);
    }
}

void ReleasePayloadsPostedTo(HWND window)
{
    for (const InFlight& record : Table().RemoveUndelivered(window)) {
        record.release(record.payload);
    }
}

} // namespace Quillmark::WindowApiHelpers
