#pragma once

#include "common/TestSupport.h"
#include "model/AppModel.h"
#include "model/ScriptedDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vondle::test {

// An AppModel on the bundled compressor (or a stand-in), with scripted desktop services and a
// folder emptied before every test for its inputs, archives and history. A test class derives
// from it and calls prepareTest() from init and finishTest() from cleanup.
class ModelFixture {
protected:
    void prepareTest() {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        makeModel();
    }

    // Lets a running job end before the model goes, so that nothing outlives the test.
    void finishTest() {
        if (m_model)
            waitIdle();
        m_model.reset();
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString file(const QString& name, const QByteArray& contents = "x") {
        writeFile(path(name), contents);
        return path(name);
    }

    // A real archive of one small file, made by the bundled compressor.
    QString archive(const QString& name, const QByteArray& contents = "hello archive") {
        const QString source = file(QStringLiteral("src-%1/inside.txt").arg(name), contents);
        const auto made = runProcess(
            bundled7zz(), {QStringLiteral("a"), QStringLiteral("-y"), path(name), source});
        if (made.exitCode != 0)
            qFatal("cannot make %s", qPrintable(name));
        return path(name);
    }

    void makeModel(const QString& compressor = bundled7zz()) {
        m_desktop = std::make_shared<ScriptedDesktop>();
        m_model = std::make_unique<AppModel>(compressor, path(QStringLiteral("state/history.json")),
                                             m_desktop);
    }

    void waitIdle() { QTRY_VERIFY_WITH_TIMEOUT(!m_model->job().isBusy(), 60000); }

    // Waits until every worker thread of the idle model has ended, then delivers what they and
    // the model posted to this thread: whatever the model would still do by itself has been
    // done. Measurements not yet landed are stopped, so wait for the ones a test expects first.
    bool workersEnded() {
        if (!m_model->shutdown())
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<AppModel> m_model;
};

} // namespace vondle::test
