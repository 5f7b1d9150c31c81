#pragma once

#include "records/JobKind.h"
#include "ui/controls/Card.h"

class QVBoxLayout;

namespace vondle {

class AppModel;
struct JobResult;

// History mode's content: every finished job the history keeps, newest first, each with a way to
// show its output in the file manager; or, with none, a word on what will appear. The rows are
// part of the work area's scrolling and are rebuilt whenever the results change (there are at
// most thirty).
class HistoryView final : public Card {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryView)

public:
    explicit HistoryView(AppModel& model, QWidget* parent = nullptr);

    // The icon a result's row shows: a box for a compression, a document for an extraction.
    static QString iconFor(const JobResult& result);
    // The word a row starts its detail line with: "压缩" or "解压".
    static QString kindWord(JobKind kind);

private:
    QWidget* makeEmptyState();
    QWidget* makeRow(const JobResult& result, QWidget* parent);
    void rebuildRows();

    AppModel& m_model;
    QWidget* m_empty = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
};

} // namespace vondle
