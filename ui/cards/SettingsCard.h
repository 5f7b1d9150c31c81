#pragma once

#include "ui/controls/Card.h"

class QLabel;
class QVBoxLayout;

namespace vondle {

class AppModel;
class BusySettings;
class CompressSettings;
class ExtractSettings;
class ViewFlags;

// The workbench's right-hand card: the compression's or the extraction's options, or the
// progress view in their place while a job runs.
class SettingsCard final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsCard)

public:
    SettingsCard(AppModel& model, ViewFlags& flags, QWidget* parent = nullptr);

    void setCompact(bool compact);
    QSize sizeHint() const override;

private:
    void refresh();

    AppModel& m_model;
    QVBoxLayout* m_layout;
    QLabel* m_heading;
    CompressSettings* m_compress;
    ExtractSettings* m_extract;
    BusySettings* m_busy;
};

} // namespace vondle
