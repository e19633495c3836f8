/*
 * Pins down how reference-counted objects are made, asked for interfaces and ended.
 * SharedObject<T>::Create takes a class that names its Interfaces, runs Initialize where there is
 * one and hands out a single reference. ComBase classes are made with new, start with no reference
 * and describe their interfaces as a QiList chain. Small classes model these shapes, and several
 * count their ends in g_destroyed, which the fixture zeroes before each test, so a test can tell
 * exactly which Release ended an object.
 */
#include <gtest/gtest.h>

#include "framework/ComBase.h"
#include "framework/ComPtr.h"
#include "framework/IInitializable.h"
#include "framework/IWindowLayoutChild.h"
#include "framework/SharedObject.h"
#include "framework/WindowMessageHandler.h"

// The text and the numbers spell the same identifier and have to be changed together. They let
// __uuidof and IID_PPV_ARGS work on the interface. Only the last byte tells the three identifiers
// here apart.
QUILLMARK_DECLARE_INTERFACE_ID(ITestFirst, "6C0D6D5E-3E4B-4A0F-9C1B-2B7D3C1E5A01",
                               0x6c0d6d5e, 0x3e4b, 0x4a0f, 0x9c, 0x1b, 0x2b, 0x7d, 0x3c, 0x1e, 0x5a, 0x01)
QUILLMARK_DECLARE_INTERFACE_ID(ITestSecond, "6C0D6D5E-3E4B-4A0F-9C1B-2B7D3C1E5A02",
                               0x6c0d6d5e, 0x3e4b, 0x4a0f, 0x9c, 0x1b, 0x2b, 0x7d, 0x3c, 0x1e, 0x5a, 0x02)

struct ITestFirst : public IUnknown {
    virtual int STDMETHODCALLTYPE First() = 0;
};

struct ITestSecond : public IUnknown {
    virtual int STDMETHODCALLTYPE Second() = 0;
};

namespace QuillmarkTest {
// Declared ahead because the macro below stands outside the namespace and names the class before
// it is defined.
class RendererLike;
}
QUILLMARK_DECLARE_CLASS_ID(QuillmarkTest, RendererLike, "6C0D6D5E-3E4B-4A0F-9C1B-2B7D3C1E5A03",
                           0x6c0d6d5e, 0x3e4b, 0x4a0f, 0x9c, 0x1b, 0x2b, 0x7d, 0x3c, 0x1e, 0x5a, 0x03)

namespace QuillmarkTest {

using Quillmark::ComBase;
using Quillmark::ComPtr;
using Quillmark::InterfaceList;
using Quillmark::QiList;
using Quillmark::QiListNil;
using Quillmark::QiListSelf;
using Quillmark::SharedObject;

int g_destroyed = 0;

// Answers ITestFirst only and has no initialisation step.
class Plain : public ITestFirst {
public:
    using Interfaces = InterfaceList<ITestFirst>;
    int STDMETHODCALLTYPE First() override { return 1; }

protected:
    // Protected, so a test can neither delete the object nor make one on the stack; its end comes
    // through the reference count.
    ~Plain() { ++g_destroyed; }
};

// Initialize answers what the test asks for.
class Initialized : public ITestFirst, public IInitializable {
public:
    using Interfaces = InterfaceList<ITestFirst, IInitializable>;
    // Create passes its further arguments on to the constructor, which is how a test chooses the
    // result.
    explicit Initialized(HRESULT result) : m_result(result) {}
    int STDMETHODCALLTYPE First() override { return 1; }
    HRESULT STDMETHODCALLTYPE Initialize() override
    {
        // Counted so that a test can see that Create runs this step exactly once.
        ++m_initializeCalls;
        return m_result;
    }
    int InitializeCalls() const { return m_initializeCalls; }

protected:
    ~Initialized() { ++g_destroyed; }

private:
    HRESULT m_result;
    int m_initializeCalls = 0;
};

// Shaped like a bar: a layout child with settings, ending its list with its handler base.
class BarLike : public IWindowLayoutChild, public IInitializable, public Quillmark::WindowApiHelpers::WindowMessageHandler {
public:
    using Interfaces = InterfaceList<IWindowLayoutChild, IInitializable, IWindowMessageHandler>;
    HRESULT STDMETHODCALLTYPE Attach(void*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Detach() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Initialize() override { return S_OK; }
};

// The chain holds IUnknown alone, and QiListNil ends it.
class EffectLike : public ComBase<QiList<IUnknown, QiListNil>> {
public:
    // Overrides a virtual destructor, so a Release through an interface pointer reaches this count
    // too.
    ~EffectLike() override { ++g_destroyed; }
};

// QiListSelf answers the class's own identifier with a pointer to the class itself, then leaves
// the rest to the list inside it.
class RendererLike : public ComBase<QiListSelf<RendererLike, QiList<ITestSecond, QiListNil>>> {
public:
    int STDMETHODCALLTYPE Second() override { return 2; }
};

class SharedObjectTest : public testing::Test {
protected:
    void SetUp() override { g_destroyed = 0; }
};

TEST_F(SharedObjectTest, QueryInterfaceWithNullOutPointerFails)
{
    ComPtr<IWindowMessageHandler> bar;
    ASSERT_EQ(S_OK, SharedObject<BarLike>::Create(&bar));
    EXPECT_EQ(E_POINTER, bar->QueryInterface(__uuidof(IWindowLayoutChild), nullptr));
    // Nothing changed: the holder still has the only reference.
    EXPECT_EQ(0u, bar.Detach()->Release());
}

// Each entry answers its own identifier with its own base sub-object, IUnknown comes from the
// first entry, and anything unlisted is refused with a null result.
TEST_F(SharedObjectTest, InterfaceListAnswersInOrder)
{
    ComPtr<IWindowMessageHandler> handler;
    ASSERT_EQ(S_OK, SharedObject<BarLike>::Create(&handler));
    // The class has three interface bases at different addresses, so the casts below give
    // different pointers. The queries go through the last base, yet IUnknown must come from the
    // first.
    auto* bar = static_cast<BarLike*>(handler.Get());

    struct Case {
        const char* name;
        IID iid;
        void* expected;
    };
    const Case cases[] = {
        {"IUnknown", __uuidof(IUnknown), static_cast<IWindowLayoutChild*>(bar)},
        {"IWindowLayoutChild", __uuidof(IWindowLayoutChild), static_cast<IWindowLayoutChild*>(bar)},
        {"IInitializable", __uuidof(IInitializable), static_cast<IInitializable*>(bar)},
        {"IWindowMessageHandler", __uuidof(IWindowMessageHandler), static_cast<IWindowMessageHandler*>(bar)},
        {"ITestFirst", __uuidof(ITestFirst), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as something other than null, so a refusal has to write the null itself to pass.
        void* answer = reinterpret_cast<void*>(1);
        const HRESULT hr = handler->QueryInterface(c.iid, &answer);
        EXPECT_EQ(c.expected != nullptr ? S_OK : E_NOINTERFACE, hr);
        EXPECT_EQ(c.expected, answer);
        if (answer != nullptr) {
            // Each answer carries a reference. The cast from void* holds because every interface
            // here begins with the methods of IUnknown.
            static_cast<IUnknown*>(answer)->Release();
        }
    }
}

TEST_F(SharedObjectTest, CreateWithoutInitializationStepHandsOutAtOnce)
{
    ComPtr<ITestFirst> plain;
    EXPECT_EQ(S_OK, SharedObject<Plain>::Create(&plain));
    ASSERT_TRUE(plain);
    EXPECT_EQ(1, plain->First());
}

TEST_F(SharedObjectTest, InitializeResults)
{
    struct Case {
        const char* name;
        HRESULT initializeResult;
        HRESULT createResult;
        bool handedOut;
    };
    // E_NOTIMPL has its own row because it could be taken for an object without an initialisation
    // step, which succeeds. Here it is a failure like any other.
    const Case cases[] = {
        {"S_OK", S_OK, S_OK, true},
        {"S_FALSE becomes S_OK", S_FALSE, S_OK, true},
        {"failure passed on", E_ACCESSDENIED, E_ACCESSDENIED, false},
        {"E_NOTIMPL passed on", E_NOTIMPL, E_NOTIMPL, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp zeroes the count only once for the whole test, so each case does it again.
        g_destroyed = 0;
        ComPtr<ITestFirst> object;
        EXPECT_EQ(c.createResult, SharedObject<Initialized>::Create(&object, c.initializeResult));
        EXPECT_EQ(c.handedOut, static_cast<bool>(object));
        // A failed object is destroyed inside Create, exactly once.
        EXPECT_EQ(c.handedOut ? 0 : 1, g_destroyed);
        if (object) {
            EXPECT_EQ(1, static_cast<Initialized*>(object.Get())->InitializeCalls());
        }
    }
}

TEST_F(SharedObjectTest, OneReleaseDestroysAFreshObject)
{
    ITestFirst* raw = nullptr;
    // With a raw pointer the caller owns the one reference and has to release it.
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(&raw));
    EXPECT_EQ(0, g_destroyed);
    EXPECT_EQ(0u, raw->Release());
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(SharedObjectTest, ReferencesFromQueryInterfaceKeepTheObject)
{
    ITestFirst* raw = nullptr;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(&raw));
    IUnknown* unknown = nullptr;
    // The count is now 2, and either pointer alone keeps the object alive.
    ASSERT_EQ(S_OK, raw->QueryInterface(IID_PPV_ARGS(&unknown)));
    EXPECT_EQ(1u, raw->Release());
    EXPECT_EQ(0, g_destroyed);
    EXPECT_EQ(0u, unknown->Release());
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(SharedObjectTest, ComBaseAnswersOnlyItsList)
{
    // The holder adds the first reference, taking the count from 0 to 1, so its end deletes the
    // object.
    ComPtr<IUnknown> effect(new EffectLike);
    void* answer = nullptr;
    EXPECT_EQ(S_OK, effect->QueryInterface(__uuidof(IUnknown), &answer));
    EXPECT_EQ(effect.Get(), answer);
    static_cast<IUnknown*>(answer)->Release();
    // The variable still holds the address from the first query, so the null after this was
    // written by the refusal.
    EXPECT_EQ(E_NOINTERFACE, effect->QueryInterface(__uuidof(ITestFirst), &answer));
    EXPECT_EQ(nullptr, answer);

    // A renderer answers its class identifier and its interface, but not IUnknown: its list
    // does not name it.
    ComPtr<ITestSecond> renderer(new RendererLike);
    RendererLike* self = nullptr;
    EXPECT_EQ(S_OK, renderer->QueryInterface(__uuidof(RendererLike), reinterpret_cast<void**>(&self)));
    EXPECT_EQ(static_cast<RendererLike*>(renderer.Get()), self);
    // The answer to a class identifier is counted as well, although it is no interface.
    self->Release();
    ITestSecond* second = nullptr;
    EXPECT_EQ(S_OK, renderer->QueryInterface(IID_PPV_ARGS(&second)));
    EXPECT_EQ(2, second->Second());
    second->Release();
    EXPECT_EQ(E_NOINTERFACE, renderer->QueryInterface(__uuidof(IUnknown), &answer));
    EXPECT_EQ(nullptr, answer);
}

TEST_F(SharedObjectTest, ComBaseReleaseDeletesAtZero)
{
    IUnknown* effect = new EffectLike;
    // A new object has no reference yet, so the first AddRef gives 1. The object must not be
    // released before that.
    EXPECT_EQ(1u, effect->AddRef());
    EXPECT_EQ(2u, effect->AddRef());
    EXPECT_EQ(1u, effect->Release());
    EXPECT_EQ(0, g_destroyed);
    EXPECT_EQ(0u, effect->Release());
    EXPECT_EQ(1, g_destroyed);
}

TEST_F(SharedObjectTest, ComPtrHoldsOneReference)
{
    ITestFirst* raw = nullptr;
    ASSERT_EQ(S_OK, SharedObject<Plain>::Create(&raw));
    {
        ComPtr<ITestFirst> first(raw); // count 2
        ComPtr<ITestFirst> copy = first; // count 3
        copy = copy; // assigning a holder its own pointer keeps the object
        // AddRef and Release return the new count: 3 + 1 = 4, then 3 again. So raw and the two
        // holders have one reference each, and the self-assignment changed nothing.
        EXPECT_EQ(4u, raw->AddRef());
        EXPECT_EQ(3u, raw->Release());

        // A starting value other than null shows that copying from an empty holder succeeds and
        // writes null.
        ITestFirst* handed = reinterpret_cast<ITestFirst*>(1);
        ComPtr<ITestFirst> empty;
        EXPECT_EQ(S_OK, empty.CopyTo(&handed));
        EXPECT_EQ(nullptr, handed);
        EXPECT_EQ(S_OK, copy.CopyTo(&handed)); // count 4
        handed->Release();

        // Taking the address releases what the holder had.
        ITestFirst** slot = &copy;
        // The count is down to 2. The closing brace ends first and leaves 1, the reference of raw,
        // which is why nothing is destroyed yet.
        EXPECT_EQ(nullptr, *slot);
    }
    EXPECT_EQ(0, g_destroyed);
    EXPECT_EQ(0u, raw->Release());
    EXPECT_EQ(1, g_destroyed);
}

} // namespace QuillmarkTest
