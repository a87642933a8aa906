#pragma once
// A drop-down list of pictures cut from one bitmap: item i shows cell i of
// a glyph divided into Rows x Cols cells (markers, hatches, line styles).
#include <QComboBox>
#include <QImage>

#include "platform/canvas.h"

namespace krv {

class TBmpCombo : public QComboBox {
public:
    explicit TBmpCombo(QWidget* owner = nullptr);

    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& g);
    int Rows() const { return rows_; }
    void SetRows(int n);
    int Cols() const { return cols_; }
    void SetCols(int n);
    // Rows x Cols; -1 until either is set.
    int count() const { return count_; }
    int ItemHeight() const { return itemHeight_; }
    // Once the host has built its form: the final item height.
    void Loaded();

    // Draws item i into r on c, as the list and the box show it.
    void DrawItem(TCanvas& c, int i, const TRect& r, bool selected, bool focused) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Rebuild();

    QImage glyph_;
    int rows_ = 1;
    int cols_ = 1;
    int count_ = -1;
    int itemHeight_ = 16;
};

} // namespace krv
