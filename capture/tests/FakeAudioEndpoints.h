#pragma once

// Audio capture endpoints of a test's own: a Core Audio enumerator that lists them, and for
// every endpoint a capture source that reads the generated tone through Media Foundation's
// source resolver (Wine has no capture source of its own).
#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include <mfapi.h>
#include <mfidl.h>
#include <mmdeviceapi.h>
// After the property-store declarations above.
#include <functiondiscoverykeys_devpkey.h>

#include <gtest/gtest.h>

#include "capture/AudioEndpointPlatform.h"
#include "capture/tests/fixtures/FixtureRegistration.h"
#include "framework/ComBase.h"
#include "framework/ComPtr.h"

namespace Quillmark::CaptureTests {

// One endpoint: its id, its name (null: the name cannot be read) and whether it records or
// plays.
struct Endpoint {
    std::wstring id;
    const wchar_t* name;
    EDataFlow flow = eCapture;
};

class FakeProperties final : public ComBase<QiList<IPropertyStore, QiListNil>> {
public:
    explicit FakeProperties(const wchar_t* name) : m_name(name) {}

    HRESULT STDMETHODCALLTYPE GetCount(DWORD* count) override
    {
        *count = m_name != nullptr ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetAt(DWORD, PROPERTYKEY*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY key, PROPVARIANT* value) override
    {
        PropVariantInit(value);
        if (m_name == nullptr || key.fmtid != PKEY_Device_FriendlyName.fmtid || key.pid != PKEY_Device_FriendlyName.pid) {
            return E_FAIL;
        }
        const std::size_t bytes = (wcslen(m_name) + 1) * sizeof(wchar_t);
        value->pwszVal = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        std::memcpy(value->pwszVal, m_name, bytes);
        value->vt = VT_LPWSTR;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetValue(REFPROPERTYKEY, REFPROPVARIANT) override { return E_ACCESSDENIED; }
    HRESULT STDMETHODCALLTYPE Commit() override { return E_ACCESSDENIED; }

private:
    const wchar_t* m_name;
};

class FakeEndpoint final : public ComBase<QiList<IMMDevice, QiList<IMMEndpoint, QiListNil>>> {
public:
    explicit FakeEndpoint(Endpoint endpoint) : m_endpoint(std::move(endpoint)) {}

    HRESULT STDMETHODCALLTYPE GetDataFlow(EDataFlow* flow) override
    {
        *flow = m_endpoint.flow;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Activate(REFIID, DWORD, PROPVARIANT*, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore** store) override
    {
        *store = new FakeProperties(m_endpoint.name);
        (*store)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* id) override
    {
        const std::size_t bytes = (m_endpoint.id.size() + 1) * sizeof(wchar_t);
        *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
        std::memcpy(*id, m_endpoint.id.c_str(), bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override
    {
        *state = DEVICE_STATE_ACTIVE;
        return S_OK;
    }

private:
    Endpoint m_endpoint;
};

class FakeCollection final : public ComBase<QiList<IMMDeviceCollection, QiListNil>> {
public:
    explicit FakeCollection(std::vector<Endpoint> endpoints) : m_endpoints(std::move(endpoints)) {}

    HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override
    {
        *count = static_cast<UINT>(m_endpoints.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Item(UINT index, IMMDevice** device) override
    {
        if (index >= m_endpoints.size()) {
            return E_INVALIDARG;
        }
        *device = new FakeEndpoint(m_endpoints[index]);
        (*device)->AddRef();
        return S_OK;
    }

private:
    std::vector<Endpoint> m_endpoints;
};

// Core Audio's enumerator with the test's endpoints: the active ones it lists, and every
// endpoint it knows by id.
class FakeDeviceEnumerator final : public ComBase<QiList<IMMDeviceEnumerator, QiListNil>> {
public:
    std::vector<Endpoint> active;
    std::map<std::wstring, Endpoint> known;
    std::atomic<int> registrations{0};

    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow flow, DWORD states, IMMDeviceCollection** endpoints) override
    {
        EXPECT_EQ(eCapture, flow);
        EXPECT_EQ(static_cast<DWORD>(DEVICE_STATE_ACTIVE), states);
        *endpoints = new FakeCollection(active);
        (*endpoints)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow, ERole, IMMDevice**) override { return E_NOTFOUND; }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR id, IMMDevice** device) override
    {
        const auto found = known.find(id);
        if (found == known.end()) {
            return E_NOTFOUND;
        }
        *device = new FakeEndpoint(found->second);
        (*device)->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient*) override
    {
        ++registrations;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient*) override
    {
        --registrations;
        return S_OK;
    }
};

// What a capture source of an endpoint that went answers (AUDCLNT_E_DEVICE_INVALIDATED).
constexpr HRESULT kDeviceGone = MAKE_HRESULT(SEVERITY_ERROR, 0x889, 4);

// The test's enumerator, and for every endpoint a capture source that reads the generated tone
// through the source resolver.
class FakePlatform final : public AudioEndpointPlatform {
public:
    explicit FakePlatform(std::vector<Endpoint> endpoints) : m_enumerator(new FakeDeviceEnumerator())
    {
        m_enumerator->active = endpoints;
        for (const Endpoint& endpoint : endpoints) {
            m_enumerator->known[endpoint.id] = endpoint;
        }
    }

    HRESULT CreateDeviceEnumerator(IMMDeviceEnumerator** enumerator) override
    {
        *enumerator = m_enumerator.Get();
        (*enumerator)->AddRef();
        return S_OK;
    }

    HRESULT CreateAudioSource(const std::wstring& endpointId, IMFMediaSource** source) override
    {
        ++sourcesMade;
        std::function<void()> went;
        {
            std::lock_guard<std::mutex> hold(m_sourcesLock);
            m_sourceIds.push_back(endpointId);
            if (endpointId == m_goingId) {
                m_goingId.clear();
                went = std::exchange(m_whenGone, {});
            }
        }
        if (went) {
            went();
            return kDeviceGone;
        }
        const std::wstring tone =
            (std::filesystem::path(CaptureFixtures::CaptureMediaFolder()) / L"tone.wav").wstring();
        ComPtr<IMFSourceResolver> resolver;
        HRESULT hr = MFCreateSourceResolver(&resolver);
        MF_OBJECT_TYPE type = MF_OBJECT_INVALID;
        ComPtr<IUnknown> object;
        if (SUCCEEDED(hr)) {
            hr = resolver->CreateObjectFromURL(tone.c_str(), MF_RESOLUTION_MEDIASOURCE, nullptr, &type, &object);
        }
        if (SUCCEEDED(hr)) {
            hr = object->QueryInterface(IID_PPV_ARGS(source));
        }
        return hr;
    }

    // The endpoint goes as its next source is made: went runs (the test takes the endpoint off
    // its list there), and the source fails with kDeviceGone.
    void GoAtNextSource(const std::wstring& endpointId, std::function<void()> went)
    {
        std::lock_guard<std::mutex> hold(m_sourcesLock);
        m_goingId = endpointId;
        m_whenGone = std::move(went);
    }

    FakeDeviceEnumerator& Enumerator() { return *m_enumerator.Get(); }
    // The endpoints whose sources were made, in order.
    std::vector<std::wstring> SourceIds()
    {
        std::lock_guard<std::mutex> hold(m_sourcesLock);
        return m_sourceIds;
    }
    std::atomic<int> sourcesMade{0};

private:
    std::mutex m_sourcesLock;
    std::vector<std::wstring> m_sourceIds;
    std::wstring m_goingId;
    std::function<void()> m_whenGone;
    ComPtr<FakeDeviceEnumerator> m_enumerator;
};

} // namespace Quillmark::CaptureTests
