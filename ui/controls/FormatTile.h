#pragma once

#include "records/ArchiveFormat.h"
#include "ui/controls/PaintedButton.h"
#include "ui/theme/TileStyle.h"

namespace vondle {

// One tile of the format grid: the format's name (with a check while selected) and a short
// subtitle, on a rounded fill that turns orange while selected.
class FormatTile final : public PaintedButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FormatTile)

public:
    FormatTile(ArchiveFormat format, const QString& subtitle, const TileStyle& style,
               QWidget* parent = nullptr);

    ArchiveFormat format() const { return m_format; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCompact(bool compact);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArchiveFormat m_format;
    TileStyle m_style;
    QString m_subtitle;
    bool m_selected = false;
    bool m_compact = false;
};

} // namespace vondle
