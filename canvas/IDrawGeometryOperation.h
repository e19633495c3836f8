#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d2d1.h>
#include <wincodec.h>

#include "canvas/FontFormat.h"
#include "framework/InterfaceId.h"

QUILLMARK_DECLARE_INTERFACE_ID(IDrawGeometryOperation, "17A76C82-5618-451F-A3D3-CEEC1A503749",
                               0x17a76c82, 0x5618, 0x451f, 0xa3, 0xd3, 0xce, 0xec, 0x1a, 0x50, 0x37, 0x49)

// The operations of one annotation shape. Points, handle sizes and hit positions are in
// drawing pixels (the pixel grid of the annotation layer); stroke widths are in canvas window
// units and are multiplied by the shape's scale. Render targets passed in must come from the
// process-wide Direct2D factory.
struct IDrawGeometryOperation : public IUnknown {
    // The drawing rectangle and the frame bitmap are the canvas's; the shape does not use them.
    virtual HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget* target, const D2D1_RECT_F& drawingRect,
                                           ID2D1Bitmap* frame) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseBrushes() = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget* target, D2D1_POINT_2F point) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F& color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F& color) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetScale(float scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInitialScale(float* scale) = 0;
    // fx and fy are the old drawing size divided by the new one.
    virtual HRESULT STDMETHODCALLTYPE Rescale(ID2D1RenderTarget* target, float newScale, float fx, float fy) = 0;
    // Makes what a draw on the target needs ahead of the first draw there. Drawing on a target
    // makes the same on demand; a shape keeps what it made for each target it is drawn on.
    virtual HRESULT STDMETHODCALLTYPE AttachRenderTarget(ID2D1RenderTarget* target) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetKind(int32_t kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) = 0;
    // The picture an imported picture or a duplicated piece shows, premultiplied 32-bit pixels
    // in memory; the shape holds it and makes a bitmap of it for each target it is drawn on.
    virtual HRESULT STDMETHODCALLTYPE SetPicture(IWICBitmapSource* picture) = 0;
    // The picture with a reference of its own; null when the shape has none.
    virtual HRESULT STDMETHODCALLTYPE GetPicture(IWICBitmapSource** picture) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget* target, float dx, float dy) = 0;
    // With take set, a hit on the body grabs it for moving; a hit on a handle always grabs it.
    virtual BOOL STDMETHODCALLTYPE HitTest(ID2D1RenderTarget* target, float x, float y, BOOL take) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPoints(std::vector<D2D1_POINT_2F>* points) = 0;
    // Appends the points from the index on: what a shape being drawn gained since its first
    // points were read.
    virtual HRESULT STDMETHODCALLTYPE GetPointsFrom(size_t first, std::vector<D2D1_POINT_2F>* points) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChar(wchar_t character, int32_t repeat) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetHandlePoints(std::vector<D2D1_POINT_2F>* points) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelected(BOOL selected) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFont(Quillmark::FontFormat font) = 0;
    // Lets go of everything made for particular targets: brushes and bitmaps. Points, geometry,
    // text format and picture stay.
    virtual HRESULT STDMETHODCALLTYPE ReleaseDeviceResources() = 0;
    // Makes a rectangle-like shape at least the height tall by moving its lower edge down; a
    // taller shape, or one of another kind, stays as it is.
    virtual HRESULT STDMETHODCALLTYPE GrowToHeight(ID2D1RenderTarget* target, float height) = 0;
    // Draws the shape as it shows once it is finished: without its handles and without a text
    // box's frame. A text box shows the text given in place of its own, when one is given: the
    // text still being typed, which it takes once finished.
    virtual HRESULT STDMETHODCALLTYPE DrawFinished(ID2D1RenderTarget* target, const std::wstring* text) = 0;
};
