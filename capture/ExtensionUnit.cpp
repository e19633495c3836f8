/*
 * Builds the camera id lists from entries of the supported-id table and sends single property
 * requests to a topology node.
 */
#include "capture/ExtensionUnit.h"

#include "capture/SupportedCameraIds.h"

namespace Quillmark {

namespace {

// The index is not checked, so it must lie within SupportedCameraIds.
std::wstring CameraId(std::size_t index)
{
    return std::wstring(SupportedCameraIds[index].vendor) + L"&" + SupportedCameraIds[index].product;
}

} // namespace

const std::array<std::wstring, 4> HardwareZoomCameraIds = {CameraId(0), CameraId(3), CameraId(6),
                                                           CameraId(kVirtualCameraIdIndex)};
const std::array<std::wstring, 2> OtherCameraIds = {CameraId(1), CameraId(9)};

HRESULT ExtensionUnitRequest(IKsControl* control, const GUID& propertySet, ULONG propertyId, ULONG nodeId, bool get,
                             void* data, ULONG size)
{
    KSP_NODE request = {};
    request.Property.Set = propertySet;
    request.Property.Id = propertyId;
    // The topology flag marks the request as meant for a node, so the size passed below covers the
    // whole KSP_NODE, NodeId included.
    request.Property.Flags = (get ? KSPROPERTY_TYPE_GET : KSPROPERTY_TYPE_SET) | KSPROPERTY_TYPE_TOPOLOGY;
    request.NodeId = nodeId;
    ULONG returned = 0;
    return control->KsProperty(&request.Property, sizeof(request), data, size, &returned);
}

} // namespace Quillmark
