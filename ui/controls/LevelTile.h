/*
 * Declares a selectable tile button that keeps its level number and its own copy of the tile
 * style.
 */
#pragma once

#include "ui/controls/PaintedButton.h"
#include "ui/theme/TileStyle.h"

namespace vondle {

// One of the three compression-level tiles ("快速" 1, "均衡" 5, "极致" 9).
class LevelTile final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LevelTile)

public:
    LevelTile(const QString& title, qint64 level, const TileStyle& style,
              QWidget* parent = nullptr);

    qint64 level() const { return m_level; }
    // Changes only this tile's look; nothing here clears the selection on the other tiles.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 m_level;
    TileStyle m_style;
    bool m_selected = false;
};

} // namespace vondle
