#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <d2d1.h>
#include <dwrite.h>

#include "canvas/CriticalSection.h"
#include "canvas/FontFormat.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/IImageOperation.h"
#include "framework/ComPtr.h"
#include "framework/SharedObject.h"

namespace Quillmark {

// One annotation of a canvas: a freehand stroke, an arrow, a line, a rectangle, an ellipse, a
// text box, a selection frame, a cut or erased area, a duplicated piece of the drawing or an
// imported picture. It keeps its points in drawing pixels, builds a Direct2D geometry from them,
// draws itself on whichever render target the canvas attaches, answers hit tests and moves or
// resizes itself by its body or its handles.
//
// Threads: used on the user-interface thread, on the recording thread and under the canvas
// lock. Draw, HitTest and the geometry build take m_lock (the build re-enters it when Draw
// rebuilds an arrow); the other operations take no lock and rely on the canvas calling them
// under its own lock or from the user-interface thread.
class DrawGeometryOperation : public IDrawGeometryOperation, public IImageOperation {
public:
    using Interfaces = InterfaceList<IImageOperation, IDrawGeometryOperation>;

    DrawGeometryOperation();
    virtual ~DrawGeometryOperation() = default;

    HRESULT STDMETHODCALLTYPE Draw(ID2D1RenderTarget* target, const D2D1_RECT_F& drawingRect,
                                   ID2D1Bitmap* frame) override;
    HRESULT STDMETHODCALLTYPE ReleaseBrushes() override;
    HRESULT STDMETHODCALLTYPE AddPoint(ID2D1RenderTarget* target, D2D1_POINT_2F point) override;
    HRESULT STDMETHODCALLTYPE SetLineColor(const D2D1_COLOR_F& color) override;
    HRESULT STDMETHODCALLTYPE SetFillColor(const D2D1_COLOR_F& color) override;
    HRESULT STDMETHODCALLTYPE SetStrokeWidth(float width) override;
    HRESULT STDMETHODCALLTYPE SetScale(float scale) override;
    HRESULT STDMETHODCALLTYPE GetInitialScale(float* scale) override;
    HRESULT STDMETHODCALLTYPE Rescale(ID2D1RenderTarget* target, float newScale, float fx, float fy) override;
    HRESULT STDMETHODCALLTYPE AttachRenderTarget(ID2D1RenderTarget* target, int32_t targetIndex) override;
    HRESULT STDMETHODCALLTYPE SetKind(int32_t kind) override;
    HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) override;
    HRESULT STDMETHODCALLTYPE SetBitmap(ID2D1Bitmap* screenBitmap) override;
    HRESULT STDMETHODCALLTYPE SetImportPath(const std::wstring& path) override;
    HRESULT STDMETHODCALLTYPE SetImageFile(ID2D1Bitmap* offscreenBitmap, const std::wstring& file) override;
    HRESULT STDMETHODCALLTYPE LoadImageFile(ID2D1RenderTarget* screenTarget, ID2D1RenderTarget* offscreenTarget) override;
    HRESULT STDMETHODCALLTYPE GetBitmap(ID2D1Bitmap** screenBitmap) override;
    HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget* target, float dx, float dy) override;
    BOOL STDMETHODCALLTYPE HitTest(ID2D1RenderTarget* target, float x, float y, BOOL take) override;
    HRESULT STDMETHODCALLTYPE GetPoints(std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) override;
    HRESULT STDMETHODCALLTYPE OnChar(wchar_t character, int32_t repeat) override;
    HRESULT STDMETHODCALLTYPE GetHandlePoints(std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE SetSelected(BOOL selected) override;
    HRESULT STDMETHODCALLTYPE SelectTargetBitmap(int32_t choice) override;
    HRESULT STDMETHODCALLTYPE SetFont(FontFormat font) override;
    HRESULT STDMETHODCALLTYPE ReleaseDeviceResources() override;

private:
    enum SelectionState : int32_t {
        NotSelected = 0,
        BodyGrabbed = 1,
        HandleGrabbed = 2,
        Selected = 3,
    };

    bool HasHandlePoints() const;
    bool IsRectangleLike() const;
    void ComputeHandlePoints();
    HRESULT Rebuild(ID2D1RenderTarget* target);
    HRESULT BuildFreehand(ID2D1Factory* factory);
    HRESULT BuildLine(ID2D1Factory* factory);
    HRESULT BuildArrow(ID2D1Factory* factory);
    HRESULT BuildRectangleLike(ID2D1Factory* factory, ID2D1RenderTarget* target);
    HRESULT BuildEllipse(ID2D1Factory* factory);
    HRESULT AddHandleSquare(ID2D1Factory* factory, int32_t key, D2D1_POINT_2F center, float halfSize);
    HRESULT CreateDrawingResources(ID2D1RenderTarget* target);
    void DrawHandles(ID2D1RenderTarget* target);
    void DrawTextBox(ID2D1RenderTarget* target);
    void ClearRectangle(ID2D1RenderTarget* target, const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode);
    bool BodyContains(const D2D1_MATRIX_3X2_F& transform, D2D1_POINT_2F point);
    float DrawnWidth() const { return m_strokeWidth * m_scale; }

    ComPtr<ID2D1StrokeStyle> m_pSolidStroke;
    ComPtr<ID2D1StrokeStyle> m_pRoundStroke;
    ComPtr<ID2D1Geometry> m_pGeometry;
    ComPtr<ID2D1SolidColorBrush> m_pLineBrush;
    ComPtr<ID2D1SolidColorBrush> m_pFillBrush;
    ComPtr<IDWriteFactory> m_pDWriteFactory;
    int32_t m_kind = 0;
    D2D1_COLOR_F m_lineColor{};
    D2D1_COLOR_F m_fillColor{};
    float m_strokeWidth = 1.0f;
    float m_scale = 0.0f;
    float m_initialScale = 0.0f;
    float m_arrowWidth = 1.0f;
    ComPtr<ID2D1SolidColorBrush> m_pHandleBrush;
    ComPtr<ID2D1SolidColorBrush> m_pTextFrameBrush;
    ComPtr<ID2D1Bitmap> m_pScreenBitmap;
    ComPtr<ID2D1Bitmap> m_pOffscreenBitmap;
    ComPtr<ID2D1Bitmap> m_pImportBitmap0;
    ComPtr<ID2D1Bitmap> m_pImportBitmap1;
    std::vector<D2D1_POINT_2F> m_points;
    std::vector<D2D1_POINT_2F> m_handlePoints;
    std::map<int32_t, ComPtr<ID2D1RectangleGeometry>> m_handleGeometries;
    int32_t m_selectionState = Selected;
    int32_t m_grabbedHandle = 0;
    CriticalSection m_lock;
    std::wstring m_text;
    std::wstring m_importPath;
    std::wstring m_imageFile;
    ComPtr<IDWriteTextFormat> m_pTextFormat;
    FontFormat m_font{};
    D2D1_POINT_2F m_arrowBase{};
    D2D1_POINT_2F m_arrowTip{};
    int32_t m_targetIndex = 0;
    int32_t m_bitmapSelect = 0;
};

// Makes a new, empty shape and hands out its IImageOperation face; E_FAIL when it cannot be
// allocated.
HRESULT CreateDrawGeometryOperation(IImageOperation** operation);

// The shape operations of an annotation; null for a null annotation or one without them.
ComPtr<IDrawGeometryOperation> ShapeOf(IImageOperation* operation);

} // namespace Quillmark
