/*
 * Qt Test cases that run real and slowed-down compression and extraction jobs through the
 * harness's model, then check what the result card and the history view show. They cover the
 * status line, the latest result and its placeholder, queued file-manager requests, the
 * failed-items list with its retry and copy, and the history's clear, restore and permanent-clear
 * buttons. Cards looks widgets up by object name inside one card, because both cards hold history
 * controls of the same names. runToEnd and compressThenExtract build history by running jobs until
 * the model's job is no longer busy, and picture and pixelsNear render widgets off-screen to check
 * icons and colours pixel by pixel. Each test function builds its own WindowHarness, so no state
 * passes between tests.
 */
#include "WindowHarness.h"
#include "model/HistoryStore.h"
#include "ui/cards/HistoryView.h"
#include "ui/cards/ResultCard.h"
#include "ui/controls/Divider.h"
#include "ui/controls/ElidedLabel.h"
#include "ui/controls/IconTile.h"
#include "ui/controls/StyledButton.h"
#include "ui/lists/FailedJobsModel.h"
#include "ui/lists/FailedJobsView.h"
#include "ui/theme/IconLibrary.h"
#include "ui/theme/VarnholtColor.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>

using namespace vondle;

namespace {

// The result card's and the history view's parts, found by name inside their own card (both
// cards hold history controls of the same names).
struct Cards {
    // Held by reference, so a Cards must not outlive its harness; each test declares it in the
    // same scope as the harness.
    const WindowHarness& harness;

    // Looked up on every call and never cached, so each call reflects the card the harness holds
    // at that moment, including after recreateWithSlowCompressor.
    ResultCard* card() const { return harness.find<ResultCard>(QStringLiteral("resultCard")); }
    HistoryView* history() const {
        return harness.find<HistoryView>(QStringLiteral("historyView"));
    }
    template <class T = QWidget>
    T* inCard(const QString& name) const {
        // findChild searches at any depth below the card. A missing name logs which widget was
        // sought and then returns null, so the log names the widget the test wanted.
        T* found = card()->findChild<T*>(name);
        if (!found)
            qWarning("no %s in the result card", qPrintable(name));
        return found;
    }
    template <class T = QWidget>
    T* inHistory(const QString& name) const {
        // The same search, scoped to the history view, so a control of the same name inside the
        // result card is never returned here.
        T* found = history()->findChild<T*>(name);
        if (!found)
            qWarning("no %s in the history view", qPrintable(name));
        return found;
    }
    // isVisible is false whenever an ancestor is hidden, so every name inside a hidden card reads
    // as not shown.
    bool shown(const QString& name) const { return inCard(name)->isVisible(); }
    QString text(const QString& name) const { return inCard<QLabel>(name)->text(); }
    StyledButton* button(const QString& name) const { return inCard<StyledButton>(name); }
    FailedJobsView* failed() const { return inCard<FailedJobsView>(QStringLiteral("failedList")); }
    // Scoped to the history view, so the count covers its rows alone.
    QList<QWidget*> historyRows() const {
        return history()->findChildren<QWidget*>(QStringLiteral("historyRow"));
    }
};

// Runs the model's job on the current selection to its end.
void runToEnd(WindowHarness& harness) {
    harness.model->start();
    // The job finishes asynchronously, so this polls the event loop for up to 60 seconds; a job
    // that stays busy fails the test here.
    QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 60000);
}

// One real compression of a small file, then one real extraction of a small archive: the
// history then holds an extraction (newest) and a compression.
void compressThenExtract(WindowHarness& harness) {
    harness.model->addFiles({harness.file(QStringLiteral("notes.txt"), "some notes")}, false);
    runToEnd(harness);
    // The files are cleared between the runs so that the extraction's selection holds only the
    // archive.
    harness.model->clearFiles();
    harness.model->addFiles({harness.archive(QStringLiteral("photos.zip"))}, true);
    runToEnd(harness);
    // Tests that read results[0] as the extraction rely on the history listing its newest result
    // first.
    QCOMPARE(harness.model->history().results().size(), 2);
}

// A widget drawn on transparency, without whatever lies behind it.
QImage picture(QWidget* widget) {
    // The image starts fully transparent, so pixels the widget leaves unpainted keep alpha 0 and
    // pixelsNear never counts them.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing only DrawChildren leaves out DrawWindowBackground, so the widget's background fill
    // is skipped and only what it and its children paint appears.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// How many pixels of a rendering are close to `colour` (anti-aliased edges left out).
int pixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts only if it is nearly opaque (alpha above 240) and each channel is
            // within 5 of the target. With a target of 200,100,50, a pixel at 204,96,50 counts and
            // one at 206,100,50 does not.
            if (pixel.alpha() > 240 && std::abs(pixel.red() - colour.red()) < 6 &&
                std::abs(pixel.green() - colour.green()) < 6 &&
                std::abs(pixel.blue() - colour.blue()) < 6)
                ++count;
        }
    }
    return count;
}

} // namespace

// Each private slot is a test case run in declaration order. A slot ending in _data supplies rows
// for the slot of the same name without that suffix, which then runs once per row.
class TestResults final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The status line hides only while it says "准备就绪" and nothing has finished yet; the
    // latest result, or else the placeholder, closes the card.
    void statusLineAndLatestResult_data() {
        // The test applies runJob, clearHistory and clearFiles in that order. The last three
        // columns give the expected status text and whether the status line and the latest result
        // are visible.
        QTest::addColumn<bool>("runJob");
        QTest::addColumn<bool>("clearHistory");
        QTest::addColumn<bool>("clearFiles");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("statusShown");
        QTest::addColumn<bool>("latestShown");
        QTest::newRow("fresh window")
            << false << false << false << QStringLiteral("准备就绪") << false << false;
        QTest::newRow("after a job")
            << true << false << false << QStringLiteral("压缩完成 · 原文件已保留") << true << true;
        // Clearing the files after a job brings back the ready text, but the status line stays
        // shown because a result exists.
        QTest::newRow("ready with a result")
            << true << false << true << QStringLiteral("准备就绪") << true << true;
        // Clearing the history leaves its own message in the status line, so the line stays shown
        // even though no latest result remains.
        QTest::newRow("history cleared")
            << true << true << false << QStringLiteral("已清除历史记录 · 输出文件已保留") << true
            << false;
        // Clearing the files afterwards returns the ready text, and with no result left the line
        // hides again, just as in a fresh window.
        QTest::newRow("ready, history cleared")
            << true << true << true << QStringLiteral("准备就绪") << false << false;
    }
    void statusLineAndLatestResult() {
        QFETCH(bool, runJob);
        QFETCH(bool, clearHistory);
        QFETCH(bool, clearFiles);
        QFETCH(QString, status);
        QFETCH(bool, statusShown);
        QFETCH(bool, latestShown);
        WindowHarness harness;
        const Cards cards{harness};
        // The job compresses one file and runs to completion before any clearing, so the clears
        // act on a finished result.
        if (runJob) {
            harness.model->addFiles({harness.file(QStringLiteral("notes.txt"))}, false);
            runToEnd(harness);
        }
        if (clearHistory)
            harness.model->history().clear();
        if (clearFiles)
            harness.model->clearFiles();

        // The model's own status text is checked first; the card must mirror it whenever the line
        // is shown.
        QCOMPARE(harness.model->statusLine().text(), status);
        QCOMPARE(cards.shown(QStringLiteral("resultStatus")), statusShown);
        if (statusShown)
            QCOMPARE(cards.text(QStringLiteral("resultStatus")), status);
        QCOMPARE(cards.inCard<QLabel>(QStringLiteral("resultTitle"))->text(),
                 QStringLiteral("任务结果"));
        QCOMPARE(cards.shown(QStringLiteral("latestResult")), latestShown);
        // No job runs here, so in every row exactly one of the latest result and the placeholder
        // is shown.
        QCOMPARE(cards.shown(QStringLiteral("resultPlaceholder")), !latestShown);
        QCOMPARE(cards.text(QStringLiteral("resultPlaceholder")),
                 QStringLiteral("完成后，归档或解压目录会显示在这里。"));
        // The queue, failed-list and retry controls stay hidden in every row, because no
        // file-manager request was made and nothing failed.
        QVERIFY(!cards.shown(QStringLiteral("finderQueueText")));
        QVERIFY(!cards.shown(QStringLiteral("processFinderRequestButton")));
        QVERIFY(!cards.shown(QStringLiteral("failedList")));
        QVERIFY(!cards.shown(QStringLiteral("retryFailedButton")));
    }

    void latestResultRevealsItsOutput() {
        WindowHarness harness;
        const Cards cards{harness};
        // Two earlier jobs run first, so the card must pick the newest of three results rather
        // than the only one.
        compressThenExtract(harness);
        harness.model->setMode(WorkMode::Compress);
        harness.model->addFiles({harness.file(QStringLiteral("报告 2026.txt"), "report")}, false);
        runToEnd(harness);
        // first() is the newest result, which is the report just compressed; its name keeps the
        // space and takes the .zip extension.
        const JobResult latest = harness.model->history().results().first();
        QCOMPARE(latest.name, QStringLiteral("报告 2026.zip"));

        QCOMPARE(cards.inCard<ElidedLabel>(QStringLiteral("latestName"))->text(),
                 QStringLiteral("上次完成 · 报告 2026.zip"));
        QCOMPARE(cards.text(QStringLiteral("latestDetail")), latest.savingsText());
        StyledButton* reveal = cards.button(QStringLiteral("revealLatestButton"));
        QCOMPARE(reveal->text(), QStringLiteral("在文件管理器中显示"));
        // The accessible name appends the file name, after a space, to the visible button text.
        QCOMPARE(reveal->accessibleName(), QStringLiteral("在文件管理器中显示 报告 2026.zip"));
        QTest::mouseClick(reveal, Qt::LeftButton);
        // harness.desktop collects the revealed paths. Exactly one, the latest output, must be
        // recorded, and it must exist on disk as a regular file.
        QCOMPARE(harness.desktop->revealed, QStringList{latest.outputURL});
        QVERIFY(QFileInfo(latest.outputURL).isFile());
    }

    // Requests queue while a job runs or while an earlier compress request waits for the user;
    // the button takes the next one only once the model is free for it.
    void waitingRequests_data() {
        // whileRunning chooses what occupies the model: either a running slow job or a pending
        // compress request from the file manager.
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("while a job runs") << true;
        QTest::newRow("while a compress request waits") << false;
    }
    void waitingRequests() {
        QFETCH(bool, whileRunning);
        WindowHarness harness;
        const Cards cards{harness};
        if (whileRunning) {
            // The slow compressor keeps the job busy long enough to queue requests and click while
            // it runs.
            harness.recreateWithSlowCompressor();
            harness.model->addFiles({harness.file(QStringLiteral("big.txt"))}, false);
            harness.model->start();
            QVERIFY(harness.model->job().isBusy());
            // Busy with nothing finished yet: neither the latest result nor the placeholder.
            QVERIFY(!cards.shown(QStringLiteral("latestResult")));
            QVERIFY(!cards.shown(QStringLiteral("resultPlaceholder")));
        } else {
            // A compress request that reaches an idle model is taken at once and left pending for
            // the user, so it occupies the model without being queued.
            harness.model->handleFinderRequest(
                {FinderRequest::Kind::Compress, {harness.file(QStringLiteral("first.txt"))}});
            QVERIFY(harness.model->selection().finderSelectionPending());
        }
        QVERIFY(!cards.shown(QStringLiteral("finderQueueText")));
        QStringList requested;
        // All three requests, each with its own file, go to the queue while the model is occupied;
        // request-0 is expected to be taken first.
        for (int i = 0; i < 3; ++i) {
            requested << harness.file(QStringLiteral("request-%1.txt").arg(i));
            harness.model->handleFinderRequest({FinderRequest::Kind::Compress, {requested.last()}});
        }
        QCOMPARE(harness.model->queuedFinderRequests().size(), 3);
        QVERIFY(cards.shown(QStringLiteral("finderQueueText")));
        QCOMPARE(cards.text(QStringLiteral("finderQueueText")),
                 QStringLiteral("文件管理器中还有 3 个请求等待处理"));
        StyledButton* next = cards.button(QStringLiteral("processFinderRequestButton"));
        QVERIFY(next->isVisible());
        QCOMPARE(next->text(), QStringLiteral("处理下一个文件管理器请求"));
        // The button is shown but disabled while the model is occupied, and clicking it leaves the
        // queue at 3.
        QVERIFY(!next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(harness.model->queuedFinderRequests().size(), 3);

        // Free the model without a clean ending, so that nothing is taken by itself.
        if (whileRunning) {
            harness.model->cancel();
            // The job can still be busy right after cancel, so the test polls until it stops.
            QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        } else {
            harness.model->clearFiles();
        }
        // The button is enabled as soon as the model is free; acceptsClicks can turn true only
        // later, hence the separate poll.
        QVERIFY(next->isEnabled());
        // The button appeared with the first request; it takes clicks once a double click
        // could no longer reach it by mistake.
        QTRY_VERIFY(next->acceptsClicks());
        QTest::mouseClick(next, Qt::LeftButton);
        // The click takes the oldest queued request, so the selection becomes request-0 alone and
        // the count drops from 3 to 2.
        QCOMPARE(harness.model->selection().inputs(), QStringList{requested.first()});
        QCOMPARE(cards.text(QStringLiteral("finderQueueText")),
                 QStringLiteral("文件管理器中还有 2 个请求等待处理"));
        // The taken compress request now waits for the user in turn.
        QVERIFY(!next->isEnabled());
    }

    // Items that did not finish show as they arrive; the retry waits for the batch to end.
    void failedItemsAndTheirRetry() {
        WindowHarness harness;
        harness.recreateWithSlowCompressor();
        const Cards cards{harness};
        // a.zip and b.zip hold plain text, so reading them fails; only c.zip is built as an
        // archive.
        const QStringList archives = {harness.file(QStringLiteral("a.zip"), "not an archive"),
                                      harness.file(QStringLiteral("b.zip"), "nor this one"),
                                      harness.archive(QStringLiteral("c.zip"))};
        harness.model->addFiles(archives, true);
        QCOMPARE(harness.model->selection().mode(), WorkMode::Extract);
        harness.model->start();
        // The damaged two fail at their listing; the slow compressor then holds the third.
        QTRY_COMPARE_WITH_TIMEOUT(harness.model->job().failedJobs().size(), 2, 20000);
        QVERIFY(harness.model->job().isBusy());

        FailedJobsView* list = cards.failed();
        QVERIFY(list->isVisible());
        // Rows keep the order of the failures: row 0 is a.zip and row 1 is b.zip. Each row shows
        // the file name and, under MessageRole, the model's message for that item.
        QCOMPARE(list->model()->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            QCOMPARE(index.data().toString(), QFileInfo(archives[row]).fileName());
            QCOMPARE(index.data(FailedJobsModel::MessageRole).toString(),
                     harness.model->job().failedJobs()[row].message);
        }
        StyledButton* retry = cards.button(QStringLiteral("retryFailedButton"));
        QVERIFY(retry->isVisible());
        QCOMPARE(retry->text(), QStringLiteral("仅重试未完成的 2 项"));
        // The retry button shows the count while the batch runs but is disabled until the batch
        // ends.
        QVERIFY(!retry->isEnabled());

        // Drawn in the warning colour, never in the text colour.
        const QImage drawn = picture(list);
        // More than 20 warning-coloured pixels shows that the items are drawn; zero pixels near
        // the ink colour shows that no part uses it.
        QVERIFY(pixelsNear(drawn, VarnholtColor::warning()) > 20);
        QCOMPARE(pixelsNear(drawn, VarnholtColor::ink()), 0);
        // Two items stay under the maximum: the list is as high as they are and does not scroll.
        const int both = list->visualRect(list->model()->index(1, 0)).bottom() + 1;
        QVERIFY(both < 130);
        QTRY_COMPARE(list->height(), both);
        // The view sets its scroll range on a later pass of the event loop than its height.
        QTRY_COMPARE(list->verticalScrollBar()->maximum(), 0);

        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        // Cancelling during c.zip leaves it unfinished too, so the failures grow from 2 to 3 and
        // the retry label follows.
        QCOMPARE(harness.model->job().failedJobs().size(), 3);
        QCOMPARE(retry->text(), QStringLiteral("仅重试未完成的 3 项"));
        QVERIFY(retry->isEnabled());
        QTRY_VERIFY(retry->acceptsClicks());
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(harness.model->job().isBusy());
        // Retry starts a new run at once, with all three archives as the selection in their
        // original order.
        QCOMPARE(harness.model->selection().inputs(), archives);
        // A new run starts with a clean slate.
        QVERIFY(!list->isVisible());
        QVERIFY(!retry->isVisible());
        // The retried run is cancelled and awaited, so the harness is destroyed with no job
        // running.
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
    }

    // Many failed items: the list stops at 130 and scrolls; selected items copy as text.
    void manyFailedItemsScrollAndCopy() {
        WindowHarness harness;
        harness.recreateWithSlowCompressor();
        const Cards cards{harness};
        // One real archive comes first, followed by twelve files of garbage, 13 in all.
        QStringList archives = {harness.archive(QStringLiteral("first.zip"))};
        for (int i = 0; i < 12; ++i)
            archives << harness.file(QStringLiteral("later-%1.zip").arg(i), "garbage");
        harness.model->addFiles(archives, true);
        harness.model->start();
        // While the first archive is in progress, batchPosition reads 1 / 13; the slow compressor
        // holds it there until the cancel.
        QTRY_COMPARE(harness.model->job().batchPosition(), QStringLiteral("1 / 13"));
        // Cancelled during the first archive, every archive of the batch is left unfinished.
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        QCOMPARE(harness.model->job().failedJobs().size(), 13);

        FailedJobsView* list = cards.failed();
        // With 13 rows the list stops at its 130-pixel cap, and the rest scrolls.
        QTRY_COMPARE(list->height(), 130);
        QVERIFY(list->verticalScrollBar()->maximum() > 0);

        QAction* copy = list->copyAction();
        QCOMPARE(copy->text(), QStringLiteral("复制"));
        QVERIFY(list->actions().contains(copy));
        // With ActionsContextMenu, the widget's actions form its right-click menu, so the copy
        // action appears there.
        QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
        // Copy stays disabled until some item is selected.
        QVERIFY(!copy->isEnabled());
        // Click the second item, Shift-click the third.
        list->scrollToTop();
        const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            // Item views take mouse input on their viewport, and visualRect is in viewport
            // coordinates, so the centre point hits the row.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
        };
        click(1, Qt::NoModifier);
        // The Shift-click extends the selection from row 1 to row 2, so two items are selected.
        click(2, Qt::ShiftModifier);
        QVERIFY(copy->isEnabled());
        // The clipboard is emptied first, so the compared text can only come from this copy.
        QGuiApplication::clipboard()->clear();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
        const QList<FailedJob>& failed = harness.model->job().failedJobs();
        // Each selected item becomes its name, a tab and its message, with rows joined by newlines
        // and no trailing newline. Rows 1 and 2 are later-0.zip and later-1.zip because first.zip
        // is row 0.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("later-0.zip\t%1\nlater-1.zip\t%2")
                     .arg(failed[1].message, failed[2].message));
    }

    // Clearing, restoring and forgetting, through the history view's own buttons.
    void historyControlsSequence() {
        WindowHarness harness;
        const Cards cards{harness};
        compressThenExtract(harness);
        // History mode shows the history view and hides the result card. Both hold buttons of the
        // same names, so inHistory is used throughout.
        harness.model->setMode(WorkMode::History);
        QVERIFY(cards.history()->isVisible());
        QVERIFY(!cards.card()->isVisible());
        const QString clearTip = QStringLiteral("仅清除历史记录，压缩包和解压文件会保留");
        const QString clearName = QStringLiteral("清除历史任务结果，保留输出文件");
        const QString forgetTip =
            QStringLiteral("永久清除已经移除的历史记录，之后不能恢复；输出文件保留");
        const QString forgetName = QStringLiteral("永久清除已移除的历史记录，无法恢复");

        // After its press, or none, each step states the expected result count, whether restore
        // and permanent clear replace the clear button, and whether clear is enabled.
        struct Step {
            const char* press; // the button to press, or nullptr to look only
            int results;
            bool restorable;
            bool clearEnabled;
        };
        // The steps run as follows: 2 results with clear shown; clear leaves 0 and shows restore
        // and forget; restore brings back 2; a second clear leaves 0 again; forget leaves nothing
        // to restore, so clear returns but stays disabled.
        const Step steps[] = {
            {nullptr, 2, false, true},
            {"clearHistoryButton", 0, true, false},
            {"restoreHistoryButton", 2, false, true},
            {"clearHistoryButton", 0, true, false},
            {"permanentlyClearHistoryButton", 0, false, false},
        };
        for (const Step& step : steps) {
            if (step.press) {
                auto* button = cards.inHistory<StyledButton>(QString::fromLatin1(step.press));
                QVERIFY(button->isVisible() && button->isEnabled());
                // A button that has just taken another's place waits out a double click.
                QTRY_VERIFY(button->acceptsClicks());
                QTest::mouseClick(button, Qt::LeftButton);
            }
            const QString at = step.press ? QString::fromLatin1(step.press) : QStringLiteral("-");
            // QVERIFY2 tags a failure with the pressed button's name, or a dash for the first
            // step.
            QVERIFY2(harness.model->history().results().size() == step.results, qPrintable(at));
            auto* clear = cards.inHistory<StyledButton>(QStringLiteral("clearHistoryButton"));
            auto* restore = cards.inHistory<StyledButton>(QStringLiteral("restoreHistoryButton"));
            auto* forget =
                cards.inHistory<StyledButton>(QStringLiteral("permanentlyClearHistoryButton"));
            QVERIFY2(clear->isVisible() == !step.restorable, qPrintable(at));
            QVERIFY2(restore->isVisible() == step.restorable, qPrintable(at));
            QVERIFY2(forget->isVisible() == step.restorable, qPrintable(at));
            QVERIFY2(clear->isEnabled() == step.clearEnabled, qPrintable(at));
            // The empty state is shown exactly when no result remains.
            QVERIFY2(cards.inHistory(QStringLiteral("historyEmpty"))->isVisible() ==
                         (step.results == 0),
                     qPrintable(at));
            // Both sides are cast to qsizetype so that QCOMPARE sees one type.
            QCOMPARE(qsizetype(cards.historyRows().size()), qsizetype(step.results));
        }
        auto* clear = cards.inHistory<StyledButton>(QStringLiteral("clearHistoryButton"));
        auto* restore = cards.inHistory<StyledButton>(QStringLiteral("restoreHistoryButton"));
        auto* forget =
            cards.inHistory<StyledButton>(QStringLiteral("permanentlyClearHistoryButton"));
        QCOMPARE(clear->text(), QStringLiteral("清除历史"));
        QCOMPARE(clear->toolTip(), clearTip);
        QCOMPARE(clear->accessibleName(), clearName);
        QCOMPARE(restore->text(), QStringLiteral("恢复记录"));
        QCOMPARE(forget->text(), QStringLiteral("永久清除"));
        QCOMPARE(forget->toolTip(), forgetTip);
        QCOMPARE(forget->accessibleName(), forgetName);
        // Nothing asked for confirmation: no dialog opened along the way.
        QVERIFY(!QApplication::activeModalWidget());
        // The result card carries the same controls, following the same model.
        harness.model->setMode(WorkMode::Compress);
        auto* cardClear = cards.inCard<StyledButton>(QStringLiteral("clearHistoryButton"));
        QVERIFY(cardClear->isVisible());
        // After forgetting, the history has nothing to clear, so the result card's clear button is
        // shown but disabled.
        QVERIFY(!cardClear->isEnabled());
    }

    void historyRowsAndEmptyState() {
        WindowHarness harness;
        const Cards cards{harness};
        harness.model->setMode(WorkMode::History);
        QWidget* empty = cards.inHistory(QStringLiteral("historyEmpty"));
        QVERIFY(empty->isVisible());
        // The empty state must be at least 270 pixels high even with no rows.
        QVERIFY(empty->height() >= 270);
        QCOMPARE(cards.inHistory<QLabel>(QStringLiteral("historyTitle"))->text(),
                 QStringLiteral("最近完成"));
        QStringList emptyTexts;
        for (const QLabel* label : empty->findChildren<QLabel*>())
            emptyTexts << label->text();
        // The comparison requires exactly these two labels inside the empty state, in this order.
        QCOMPARE(emptyTexts,
                 (QStringList{QStringLiteral("还没有完成的任务"),
                              QStringLiteral("压缩或解压完成后，会在这里留下可定位的结果。")}));

        // The mode returns to compress before the runs, so compressThenExtract starts from
        // compress mode.
        harness.model->setMode(WorkMode::Compress);
        compressThenExtract(harness);
        harness.model->setMode(WorkMode::History);
        QVERIFY(!empty->isVisible());
        const QList<JobResult>& results = harness.model->history().results();
        const QList<QWidget*> rows = cards.historyRows();
        QCOMPARE(rows.size(), 2);

        // The icon is the one of the operation: compare with tiles drawn for each icon.
        const auto reference = [&](const char* icon) {
            const auto* shown =
                rows.first()->findChild<IconTile*>(QStringLiteral("historyRowIcon"));
            IconTile tile(QString::fromLatin1(icon),
                          IconTileStyle::plain(IconLibrary::sizeForText(13), shown->width()));
            return picture(&tile);
        };
        const QImage box = reference("archivebox");
        const QImage document = reference("arrow.down.doc");
        // The two references must differ; otherwise the comparison below could not tell the kinds
        // apart.
        QVERIFY(box != document);
        const QList<JobKind> kinds = {JobKind::Extract, JobKind::Compress};
        const QStringList words = {QStringLiteral("解压"), QStringLiteral("压缩")};
        // Row 0 is the newer extraction with the document icon, and row 1 the compression with the
        // box icon. The detail is the operation word, a middle dot and the savings text.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(results[i].kind, kinds[i]);
            QWidget* row = rows[i];
            auto* icon = row->findChild<IconTile*>(QStringLiteral("historyRowIcon"));
            QCOMPARE(icon->width(), 24);
            QCOMPARE(picture(icon), i == 0 ? document : box);
            QCOMPARE(row->findChild<ElidedLabel*>(QStringLiteral("historyRowName"))->text(),
                     results[i].name);
            QCOMPARE(row->findChild<ElidedLabel*>(QStringLiteral("historyRowDetail"))->text(),
                     words[i] + QStringLiteral(" · ") + results[i].savingsText());
        }

        // One divider, between the two rows; none after the last.
        const QList<Divider*> dividers =
            cards.history()->findChildren<Divider*>(QStringLiteral("historyDivider"));
        QCOMPARE(dividers.size(), 1);
        QVERIFY(dividers[0]->isVisible());
        // Geometry bottoms are inclusive, so plus one means the divider starts right under row 0
        // and row 1 right under the divider, with no gap.
        QCOMPARE(dividers[0]->y(), rows[0]->geometry().bottom() + 1);
        QCOMPARE(rows[1]->y(), dividers[0]->geometry().bottom() + 1);

        auto* reveal = rows[1]->findChild<StyledButton*>(QStringLiteral("historyRevealButton"));
        QCOMPARE(reveal->text(), QStringLiteral("显示"));
        // Row 1's reveal button must record the compression's output path.
        QTest::mouseClick(reveal, Qt::LeftButton);
        QCOMPARE(harness.desktop->revealed, QStringList{results[1].outputURL});
    }

    // While a job runs the history buttons rest, and pressing them changes nothing.
    void historyControlsRestWhileBusy_data() {
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<QString>("button");
        QTest::newRow("clear") << false << QStringLiteral("clearHistoryButton");
        // Restore and permanent clear appear only after a clear, so those rows clear the history
        // first.
        QTest::newRow("restore") << true << QStringLiteral("restoreHistoryButton");
        QTest::newRow("permanently clear")
            << true << QStringLiteral("permanentlyClearHistoryButton");
    }
    void historyControlsRestWhileBusy() {
        QFETCH(bool, clearFirst);
        QFETCH(QString, button);
        WindowHarness harness;
        const Cards cards{harness};
        harness.model->addFiles({harness.file(QStringLiteral("notes.txt"))}, false);
        runToEnd(harness);
        // The wait lasts until the store on disk holds the one result; the recreated harness is
        // then checked to show that same result.
        QTRY_COMPARE(HistoryStore::load(harness.model->history().location())
                         .value_or(QList<JobResult>())
                         .size(),
                     1);
        harness.recreateWithSlowCompressor();
        QCOMPARE(harness.model->history().results().size(), 1);
        if (clearFirst)
            harness.model->history().clear();
        // Both lists are copied before the job starts, so they can be compared after the click.
        const QList<JobResult> results = harness.model->history().results();
        const QList<JobResult> cleared = harness.model->history().cleared();

        harness.model->addFiles({harness.file(QStringLiteral("more.txt"))}, false);
        harness.model->start();
        QVERIFY(harness.model->job().isBusy());
        auto* pressed = cards.inCard<StyledButton>(button);
        QVERIFY(pressed->isVisible());
        QVERIFY(!pressed->isEnabled());
        // The history view's button of the same name is disabled too.
        QVERIFY(!cards.inHistory<StyledButton>(button)->isEnabled());
        // Clicking the disabled button must leave the results and the cleared list exactly as they
        // were.
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(harness.model->history().results(), results);
        QCOMPARE(harness.model->history().cleared(), cleared);
        harness.model->cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!harness.model->job().isBusy(), 20000);
        // The button becomes enabled again once the job stops.
        QVERIFY(pressed->isEnabled());
    }
};

// QTEST_MAIN creates the application object and runs every test slot. The moc include below
// supplies the meta-object code that Q_OBJECT needs in a .cpp file.
QTEST_MAIN(TestResults)
#include "tst_results.moc"
