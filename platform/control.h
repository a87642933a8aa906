#pragma once
// The base of the program's own controls. A control draws into a backing
// image through a TCanvas: in Paint for the invalidated area, or at any time
// through GetCanvas. paintEvent only copies the backing image to the screen,
// so XOR outlines, self-blit scrolling and pixel tests work on exact pixels.
// Keys arrive as KeyDown / KeyPress / KeyUp in Windows order and codes, after
// the nearest TKeyPreview ancestor has seen them.
#include <QImage>
#include <QRegion>
#include <QWidget>
#include <memory>

#include "platform/canvas.h"
#include "platform/vkeys.h"

namespace krv {

enum class TMouseButton { Left, Right, Middle };

// A form that sees keys before its controls. Clearing key (or ch) to 0
// keeps the control from seeing it.
class TKeyPreview {
public:
    virtual ~TKeyPreview() = default;
    virtual bool KeyPreviewOn() const { return true; }
    virtual void PreviewKeyDown(int& key, TShiftState shift) = 0;
    virtual void PreviewKeyPress(char& ch) = 0;
    virtual void PreviewKeyUp(int& key, TShiftState shift) = 0;
};

// The form whose preview sees the keys of a control of its window; none
// when no form of that window previews keys.
TKeyPreview* KeyPreviewOf(const QWidget* control);

class TCustomControl : public QWidget {
public:
    explicit TCustomControl(QWidget* parent = nullptr);
    ~TCustomControl() override;

    // Painting.
    void Invalidate();
    void Invalidate(const TRect& r);
    bool HasInvalid() const { return !invalid_.isEmpty(); }
    void Validate() { invalid_ = QRegion(); } // the area was drawn some other way
    void Update();  // paints the invalidated area now
    void Repaint(); // Invalidate + Update
    // A canvas on the backing image; what it draws reaches the screen when
    // it is destroyed.
    std::unique_ptr<TCanvas> GetCanvas();
    const QImage& Backing() const { return backing_; }
    // Moves backing pixels of area by (dx, dy); pending invalid parts move too.
    void ScrollBacking(const TRect& area, int dx, int dy);
    TRect ClientRect() const { return {0, 0, width(), height()}; }

    // Geometry in parent coordinates.
    void SetBounds(int left, int top, int w, int h);
    int Left() const { return x(); }
    int Top() const { return y(); }

    // The caret: a flashing-free inverted block drawn over the backing
    // image. Created hidden; HideCaret nests, ShowCaret undoes one level.
    void CreateCaret(int w, int h);
    void DestroyCaret();
    void SetCaretPos(int x, int y);
    void HideCaret();
    void ShowCaret();
    bool HasCaret() const { return caretW_ > 0; }
    bool CaretVisible() const { return caretW_ > 0 && caretHide_ == 0; }
    TPoint CaretPos() const { return caretPos_; }

    // Tab and Backtab reach KeyDown instead of moving the focus.
    void SetWantTabs(bool on) { wantTabs_ = on; }

    // Paints every control under root with pending invalid areas, until
    // none remain (painting may invalidate further controls).
    static void UpdateAll(QWidget* root);

protected:
    // clip: the invalidated area, already set on the canvas.
    virtual void Paint(TCanvas& canvas) { (void)canvas; }
    virtual void KeyDown(int& key, TShiftState shift) { (void)key; (void)shift; }
    virtual void KeyPress(char& ch) { (void)ch; }
    virtual void KeyUp(int& key, TShiftState shift) { (void)key; (void)shift; }
    virtual void MouseDown(TMouseButton b, TShiftState shift, int x, int y) { (void)b; (void)shift; (void)x; (void)y; }
    virtual void MouseMove(TShiftState shift, int x, int y) { (void)shift; (void)x; (void)y; }
    virtual void MouseUp(TMouseButton b, TShiftState shift, int x, int y) { (void)b; (void)shift; (void)x; (void)y; }
    virtual void DblClick() {}
    virtual void Resized() {}
    virtual void FocusIn() {}
    virtual void FocusOut() {}

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class TControlCanvas;
    void PaintInvalid();
    void Flush(const QRect& r);
    void ResizeBacking();
    void PainterDone();

    QImage backing_;
    QRegion invalid_;
    bool painting_ = false;
    int painters_ = 0;           // canvases open on the backing image
    bool resizePending_ = false; // resized while a canvas was open
    bool wantTabs_ = false;
    int caretW_ = 0;
    int caretH_ = 0;
    int caretHide_ = 0;
    TPoint caretPos_;
};

} // namespace krv
