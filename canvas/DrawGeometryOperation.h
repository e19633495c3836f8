#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include "canvas/CriticalSection.h"
#include "canvas/FontFormat.h"
#include "canvas/IDrawGeometryOperation.h"
#include "canvas/IImageOperation.h"
#include "canvas/ShapeGeometry.h"
#include "canvas/ShapeMath.h"
#include "canvas/TargetResourceCache.h"
#include "framework/ComPtr.h"
#include "framework/SharedObject.h"

namespace Quillmark {

// One annotation of a canvas: a freehand stroke, an arrow, a line, a rectangle, an ellipse, a
// text box, a selection frame, a cut or erased area, a duplicated piece of the drawing or an
// imported picture. It keeps its points in drawing pixels, builds a Direct2D geometry from them,
// draws itself on any render target it is given, answers hit tests and moves or resizes itself
// by its body or its handles. Pictures stay in memory with the shape; brushes and bitmaps are
// made for each target at its first draw there and kept for the next.
//
// Threads: used on the user-interface thread, on the recording thread and under the canvas
// lock. Draw, AttachRenderTarget, HitTest and the geometry build take m_lock (the build
// re-enters it when Draw rebuilds an arrow); the other operations take no lock and rely on the
// canvas calling them under its own lock or from the user-interface thread.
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
    HRESULT STDMETHODCALLTYPE AttachRenderTarget(ID2D1RenderTarget* target) override;
    HRESULT STDMETHODCALLTYPE SetKind(int32_t kind) override;
    HRESULT STDMETHODCALLTYPE GetKind(int32_t* kind) override;
    HRESULT STDMETHODCALLTYPE SetPicture(IWICBitmapSource* picture) override;
    HRESULT STDMETHODCALLTYPE GetPicture(IWICBitmapSource** picture) override;
    HRESULT STDMETHODCALLTYPE MoveBy(ID2D1RenderTarget* target, float dx, float dy) override;
    BOOL STDMETHODCALLTYPE HitTest(ID2D1RenderTarget* target, float x, float y, BOOL take) override;
    HRESULT STDMETHODCALLTYPE GetPoints(std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE GetPointsFrom(size_t first, std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE SetText(const std::wstring& text) override;
    HRESULT STDMETHODCALLTYPE OnChar(wchar_t character, int32_t repeat) override;
    HRESULT STDMETHODCALLTYPE GetHandlePoints(std::vector<D2D1_POINT_2F>* points) override;
    HRESULT STDMETHODCALLTYPE SetSelected(BOOL selected) override;
    HRESULT STDMETHODCALLTYPE SetFont(FontFormat font) override;
    HRESULT STDMETHODCALLTYPE ReleaseDeviceResources() override;
    HRESULT STDMETHODCALLTYPE GrowToHeight(ID2D1RenderTarget* target, float height) override;
    HRESULT STDMETHODCALLTYPE DrawFinished(ID2D1RenderTarget* target, const std::wstring* text) override;

private:
    // The tests read back the text a shape was given through it.
    friend class DrawDeviceProbe;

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
    // The arrow from the first point to the last, its head as long as one and a half times the
    // drawn width it was last built for.
    ShapeMath::ArrowOutline Arrow() const;
    HRESULT BuildRectangleLike(ID2D1Factory* factory);
    HRESULT BuildEllipse(ID2D1Factory* factory);
    HRESULT AddHandleSquare(ID2D1Factory* factory, int32_t key, D2D1_POINT_2F center, float halfSize);
    // What a draw on one target needs of that target; made on demand and kept.
    struct TargetResources {
        ComPtr<ID2D1SolidColorBrush> lineBrush;
        ComPtr<ID2D1SolidColorBrush> fillBrush;
        ComPtr<ID2D1SolidColorBrush> handleBrush;
        ComPtr<ID2D1SolidColorBrush> textFrameBrush;
        ComPtr<ID2D1Bitmap> picture;
    };

    // What Draw and DrawFinished draw: with marks, the handles and a text box's frame while the
    // shape is selected; a text box shows the text given, or without one its own.
    HRESULT DrawOn(ID2D1RenderTarget* target, bool marks, const std::wstring* text);
    HRESULT CreateDrawingResources(ID2D1RenderTarget* target, TargetResources& resources);
    // Makes m_pInk for the outline's width unless it is made already.
    HRESULT MakeInk(ID2D1RenderTarget* target, float outlineWidth);
    HRESULT DrawFreehand(ID2D1RenderTarget* target, const TargetResources& resources);
    // The pieces in the ink's colour made opaque on a surface of their own, laid on the target
    // with the ink's opacity.
    HRESULT DrawTranslucentFreehand(ID2D1RenderTarget* target);
    void DrawPicture(ID2D1RenderTarget* target, TargetResources& resources);
    void DrawHandles(ID2D1RenderTarget* target, const TargetResources& resources, bool marks);
    void DrawTextBox(ID2D1RenderTarget* target, const TargetResources& resources, bool marks, const std::wstring& text);
    void ClearRectangle(ID2D1RenderTarget* target, const D2D1_RECT_F& rect, D2D1_ANTIALIAS_MODE mode);
    bool BodyContains(const D2D1_MATRIX_3X2_F& transform, D2D1_POINT_2F point);
    float DrawnWidth() const { return m_strokeWidth * m_scale; }
    static D2D1_RECT_F RectFromCorners(D2D1_POINT_2F first, D2D1_POINT_2F last);

    // Stroke styles and geometries belong to the process-wide factory, which every target
    // shares; brushes and bitmaps to their target.
    ComPtr<ID2D1StrokeStyle> m_pSolidStroke;
    ComPtr<ID2D1StrokeStyle> m_pRoundStroke;
    ComPtr<ID2D1Geometry> m_pGeometry;
    // A freehand stroke's pieces as it is drawn, and the width they were made for; made at the
    // stroke's next draw after its points changed. Its m_pGeometry, the one figure, is made only
    // for a hit test.
    ShapeGeometry::FreehandPieces m_pieces;
    float m_piecesWidth = 0.0f;
    // A rectangle's outline, or an arrow with its outline, as one geometry that is filled, and the
    // outline width it was made for; made at the shape's next draw after its points changed.
    ComPtr<ID2D1PathGeometry> m_pInk;
    float m_inkWidth = 0.0f;
    TargetResourceCache<TargetResources> m_targetResources;
    ComPtr<IDWriteFactory> m_pDWriteFactory;
    int32_t m_kind = 0;
    D2D1_COLOR_F m_lineColor{};
    D2D1_COLOR_F m_fillColor{};
    float m_strokeWidth = 1.0f;
    float m_scale = 0.0f;
    float m_initialScale = 0.0f;
    float m_arrowWidth = 1.0f;
    ComPtr<IWICBitmapSource> m_picture;
    std::vector<D2D1_POINT_2F> m_points;
    std::vector<D2D1_POINT_2F> m_handlePoints;
    std::map<int32_t, ComPtr<ID2D1RectangleGeometry>> m_handleGeometries;
    int32_t m_selectionState = Selected;
    int32_t m_grabbedHandle = 0;
    CriticalSection m_lock;
    std::wstring m_text;
    ComPtr<IDWriteTextFormat> m_pTextFormat;
    FontFormat m_font{};
    // The font and the size in drawing pixels m_pTextFormat was made with.
    FontFormat m_formatFont{};
    float m_formatSize = 0.0f;
    D2D1_POINT_2F m_arrowBase{};
    D2D1_POINT_2F m_arrowTip{};
};

// Makes a new, empty shape and hands out its IImageOperation face; E_FAIL when it cannot be
// allocated.
HRESULT CreateDrawGeometryOperation(IImageOperation** operation);

// The shape operations of an annotation; null for a null annotation or one without them.
ComPtr<IDrawGeometryOperation> ShapeOf(IImageOperation* operation);

// The kind of a shape; ShapeKindNone for none.
int32_t KindOf(IDrawGeometryOperation* shape);

} // namespace Quillmark
