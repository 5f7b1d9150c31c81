#pragma once

#include <QImage>
#include <QWidget>

namespace vondle {

// The mascot on a backdrop colour: the picture, multiplied onto the backdrop, fills a square of
// 1.12 times the view's height, centred and cut at the view's edges. Without the picture it
// draws the orange folder icon instead. Decoration only: hidden from accessibility, no clicks.
class MascotView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MascotView)

public:
    explicit MascotView(const QColor& background, QWidget* parent = nullptr);
    // With a picture of the caller's choice (a null image draws the fallback).
    MascotView(const QColor& background, QImage picture, QWidget* parent = nullptr);

    // The picture, loaded once per process from the resource folder; null when missing.
    static const QImage& picture();
    // Whether this view draws a picture (false: the fallback icon).
    bool drawsPicture() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage& scaledPicture(QSize size, qreal ratio);

    QColor m_background;
    QImage m_picture;
    QImage m_scaled;
};

} // namespace vondle
