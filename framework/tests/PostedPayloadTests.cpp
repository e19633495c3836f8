#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "RecordingHandler.h"
#include "framework/PostedPayload.h"
#include "testing/MessagePump.h"
#include "testing/WatchedWindow.h"

namespace QuillmarkTest {

using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::SharedObject;
using Quillmark::WindowApiHelpers::PostPayload;
using Quillmark::WindowApiHelpers::PostReference;
using Quillmark::WindowApiHelpers::TakePostedPayload;
using Quillmark::WindowApiHelpers::TakePostedReference;
using Quillmark::WindowApiHelpers::WindowMessageHandler;

constexpr UINT kRecordMessage = WM_APP + 1;
constexpr UINT kObjectMessage = WM_APP + 2;

// A record that counts how many of its copies have ended.
struct Watched {
    Watched(std::string text, int* ends) : text(std::move(text)), ends(ends) {}
    Watched(Watched&& other) noexcept : text(std::move(other.text)), ends(std::exchange(other.ends, nullptr)) {}
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;
    Watched& operator=(Watched&&) = delete;
    ~Watched()
    {
        if (ends != nullptr) {
            ++*ends;
        }
    }

    std::string text;
    int* ends;
};

// Reads what arrives with the two messages, noting whether the record was still whole while
// it was handled, and takes it over when told to.
class PayloadReceiver : public WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowMessageHandler>;

    HRESULT STDMETHODCALLTYPE HandleMessage(IWindow* window, UINT message, WPARAM wParam, LPARAM lParam,
                                            LRESULT* result) override
    {
        if (message == kRecordMessage) {
            seen.push_back(reinterpret_cast<const Watched*>(lParam)->text);
            endsWhileHandled.push_back(*ends);
            if (take) {
                keptRecord = TakePostedPayload<Watched>(lParam);
            }
            return S_OK;
        }
        if (message == kObjectMessage) {
            objectGoneWhileHandled = *objectGone;
            if (take) {
                keptObject = TakePostedReference<IWindow>(lParam);
            }
            return S_OK;
        }
        return WindowMessageHandler::HandleMessage(window, message, wParam, lParam, result);
    }

    int* ends = nullptr;
    bool* objectGone = nullptr;
    bool take = false;
    std::vector<std::string> seen;
    std::vector<int> endsWhileHandled;
    std::unique_ptr<Watched> keptRecord;
    bool objectGoneWhileHandled = true;
    ComPtr<IWindow> keptObject;
};

class PostedPayloadTest : public testing::Test {
protected:
    // A receiving framework window of its own.
    void Open()
    {
        ASSERT_EQ(S_OK, SharedObject<PayloadReceiver>::Create(&m_handler));
        m_receiver = static_cast<PayloadReceiver*>(m_handler.Get());
        m_receiver->ends = &m_ends;
        m_receiver->objectGone = &m_objectGone;
        ASSERT_EQ(S_OK, SharedFactory()->CreateWindowWithHandler(0, 0, 50, 50, m_handler.Get(), nullptr, &m_window));
        m_handle = HandleOf(m_window.Get());
    }

    void TearDown() override
    {
        if (IsWindow(m_handle)) {
            DestroyWindow(m_handle);
        }
    }

    void Reopen()
    {
        TearDown();
        m_window = nullptr;
        m_handler = nullptr;
        m_ends = 0;
        Open();
    }

    int m_ends = 0;
    bool m_objectGone = false;
    ComPtr<IWindowMessageHandler> m_handler;
    PayloadReceiver* m_receiver = nullptr;
    ComPtr<IWindow> m_window;
    HWND m_handle = nullptr;
};

// A record posted twice in a row, changed in between, arrives each time as it was posted;
// afterwards it is let go, unless the receiver took it over, and when its window went before
// it arrived.
TEST_F(PostedPayloadTest, RecordsLiveUntilTheirWindowIsDoneWithThem)
{
    struct Case {
        const char* name;
        bool take;
        bool destroyBeforeDelivery;
        std::vector<std::string> seen;
        // Copies ended while each message was handled, and at the end.
        std::vector<int> endsWhileHandled;
        int endsAfterwards;
    };
    const Case cases[] = {
        {"handled", false, false, {"first", "second"}, {0, 1}, 2},
        // The receiver keeps the last one it took.
        {"taken over", true, false, {"first", "second"}, {0, 0}, 1},
        {"window destroyed first", false, true, {}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reopen();
        m_receiver->take = c.take;
        std::string text = "first";
        ASSERT_TRUE(PostPayload(m_handle, kRecordMessage, 0, Watched(text, &m_ends)));
        text = "second";
        ASSERT_TRUE(PostPayload(m_handle, kRecordMessage, 0, Watched(text, &m_ends)));
        EXPECT_EQ(0, m_ends);
        if (c.destroyBeforeDelivery) {
            DestroyWindow(m_handle);
        }
        Quillmark::Testing::PumpMessagesFor(50);
        EXPECT_EQ(c.seen, m_receiver->seen);
        EXPECT_EQ(c.endsWhileHandled, m_receiver->endsWhileHandled);
        EXPECT_EQ(c.endsAfterwards, m_ends);
    }
}

TEST_F(PostedPayloadTest, PostingToNoWindowLetsTheRecordGo)
{
    Open();
    EXPECT_FALSE(PostPayload(nullptr, kRecordMessage, 0, Watched("nowhere", &m_ends)));
    EXPECT_EQ(1, m_ends);
}

// An object posted with a reference outlives its sender's reference until the receiver is done
// with it.
TEST_F(PostedPayloadTest, ObjectIsHeldUntilItsWindowIsDoneWithIt)
{
    Open();
    for (bool take : {false, true}) {
        SCOPED_TRACE(take ? "taken over" : "handled");
        m_objectGone = false;
        m_receiver->take = take;
        ComPtr<IWindow> object;
        ASSERT_EQ(S_OK, SharedObject<Quillmark::Testing::WatchedWindow>::Create(&object, &m_objectGone));
        ASSERT_TRUE(PostReference(m_handle, kObjectMessage, 0, object.Get()));
        object = nullptr;
        EXPECT_FALSE(m_objectGone);
        ASSERT_TRUE(Quillmark::Testing::PumpMessagesUntil([&] { return m_receiver->objectGoneWhileHandled == false; }));
        Quillmark::Testing::PumpMessagesFor(20);
        EXPECT_EQ(!take, m_objectGone);
        m_receiver->keptObject = nullptr;
        EXPECT_TRUE(m_objectGone);
        m_receiver->objectGoneWhileHandled = true;
    }
}

} // namespace QuillmarkTest
