#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vondle::test {

// What unpacking the inputs' archive must give: each input under its own name, with everything
// below it, as treeFingerprint shows it.
QMap<QString, QString> packedTree(const QStringList& inputs);

// The folders of one packing test, whether it packs through the engine or through vondle-cli:
// sources below src/ (names in Chinese, with blanks, hidden, empty, looking like a switch or a
// wildcard), an empty out/ and work/, and once per program a big incompressible input that keeps
// a 7z run at level 9 busy for seconds and makes a GZIP step print percentages. A test class
// derives from it and calls the three steps from its initTestCase, init and cleanup slots.
class PackingFixture {
protected:
    static constexpr qint64 bigFileBytes = 32 * 1024 * 1024;

    void prepareProgram();
    void prepareTest();
    // Whatever a test did, the sources are byte-identical and no staging folder is left.
    void verifyAndClearTest();

    QString src(const QString& relative) const { return m_src + QLatin1Char('/') + relative; }
    QString out(const QString& relative) const { return m_out + QLatin1Char('/') + relative; }
    QString work(const QString& relative) const { return m_work + QLatin1Char('/') + relative; }
    QString bigInput() const { return m_big + QStringLiteral("/payload"); }

    // Adds files to the sources and makes them part of what must stay unchanged.
    void addSource(const QString& relative, const QByteArray& contents);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_src;
    QString m_out;
    QString m_work;
    QMap<QString, QString> m_sourcePrint;

    QTemporaryDir m_shared;
    QString m_big;
    QMap<QString, QString> m_bigPrint;
};

} // namespace vondle::test
