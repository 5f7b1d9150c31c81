// The whole unpacking pipe on mutated small archives (ZIP, TAR, 7z seeds): the real engine lists
// and unpacks each with the bundled compressor, and its promises are checked on disk. Nothing is
// written outside the destination's folder and the temporary folder, no staging is left behind
// in either, every refusal is a sentence of the engine's, and a published folder holds exactly
// the tree the listing showed: the listed paths and the folders above them, plain files and
// folders only, each file of its listed size. Slow (two compressor runs per input): run by hand.

#include "FuzzCheck.h"

#include "engine/ArchiveEngine.h"
#include "engine/EngineError.h"
#include "engine/ResourceFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

using namespace vondle;
using fuzz::require;
namespace fs = std::filesystem;

namespace {

struct Workspace {
    QString root;
    QString archiveFolder;
    QString outputFolder;
    QString temporaryFolder;
};

Workspace& workspace() {
    static Workspace space;
    return space;
}

// What became of the inputs, told when the run ends.
struct Tally {
    long inputs = 0;
    long listed = 0;
    long published = 0;
};

Tally& tally() {
    static Tally counts;
    return counts;
}

void finish() {
    const Tally& counts = tally();
    std::fprintf(stderr, "pipeline: %ld inputs, %ld listed, %ld unpacked and checked\n",
                 counts.inputs, counts.listed, counts.published);
    QDir(workspace().root).removeRecursively();
}

ArchiveEngine& engine() {
    static ArchiveEngine instance(ResourceFolder::bundledCompressor());
    return instance;
}

// The names below a folder, each with whether it is a plain file or a folder (anything else is
// marked 'o'), as raw bytes relative to the folder.
QMap<QByteArray, char> treeOf(const QString& folder) {
    QMap<QByteArray, char> tree;
    const fs::path root(QFile::encodeName(folder).toStdString());
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::file_status status = it->symlink_status();
        const std::string relative = it->path().lexically_relative(root).string();
        char kind = 'o';
        if (fs::is_regular_file(status))
            kind = 'f';
        else if (fs::is_directory(status))
            kind = 'd';
        tree.insert(QByteArray::fromStdString(relative), kind);
    }
    return tree;
}

bool isEmptyFolder(const QString& folder) {
    return QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                QDir::System);
}

// The name an entry has on disk: its path, or for a name that kept bytes no encoding read, the
// bytes its id spells.
QByteArray diskName(const ArchiveEntry& entry) {
    if (entry.id == entry.path)
        return entry.path.toUtf8();
    return QByteArray::fromPercentEncoding(entry.id.toLatin1());
}

// A sentence the engine says to a user: Chinese, whatever detail follows.
bool isEngineSentence(const EngineError& error) {
    const QString text = error.errorDescription();
    return !text.isEmpty() && text.front().unicode() >= 0x3000 && !text.contains(QChar(0));
}

void checkUnpacked(const QList<ArchiveEntry>& entries, const QString& folder) {
    const QMap<QByteArray, char> tree = treeOf(folder);
    QMap<QByteArray, char> expected;
    QMap<QByteArray, qint64> sizes;
    for (const ArchiveEntry& entry : entries) {
        QByteArray path = diskName(entry);
        while (path.endsWith('/'))
            path.chop(1);
        expected.insert(path, entry.isDirectory ? 'd' : 'f');
        if (!entry.isDirectory && entry.size >= 0)
            sizes.insert(path, entry.size);
        for (qsizetype slash = path.lastIndexOf('/'); slash > 0;
             slash = path.lastIndexOf('/', slash - 1))
            expected.insert(path.left(slash), 'd');
    }
    if (tree != expected) {
        std::fprintf(stderr, "listed:\n");
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            std::fprintf(stderr, "  %c %s\n", it.value(), it.key().constData());
        std::fprintf(stderr, "on disk:\n");
        for (auto it = tree.cbegin(); it != tree.cend(); ++it)
            std::fprintf(stderr, "  %c %s\n", it.value(), it.key().constData());
    }
    require(tree == expected, "the published tree is the listed tree");
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        const QString file = QDir(folder).filePath(QFile::decodeName(it.key()));
        require(QFileInfo(file).size() == it.value(), "every file has its listed size");
    }
}

// "PK" → .zip, "7z\xBC\xAF" → .7z, anything else → .tar: the name the user would have seen.
QString archiveName(const std::uint8_t* data, std::size_t size) {
    if (size >= 2 && data[0] == 'P' && data[1] == 'K')
        return QStringLiteral("input.zip");
    if (size >= 4 && data[0] == '7' && data[1] == 'z' && data[2] == 0xBC && data[3] == 0xAF)
        return QStringLiteral("input.7z");
    return QStringLiteral("input.tar");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication application(*argc, *argv);
    Workspace& space = workspace();
    QByteArray root = QDir::tempPath().toUtf8() + "/vondle-pipeline-XXXXXX";
    require(::mkdtemp(root.data()) != nullptr, "a workspace can be made");
    space.root = QString::fromUtf8(root);
    space.archiveFolder = space.root + QStringLiteral("/archives");
    space.outputFolder = space.root + QStringLiteral("/output");
    space.temporaryFolder = space.root + QStringLiteral("/tmp");
    for (const QString& folder : {space.archiveFolder, space.outputFolder, space.temporaryFolder})
        require(QDir().mkpath(folder), "the workspace's folders can be made");
    // The engine stages listings and unpacking below the temporary folder: kept apart, it can be
    // seen to be left empty.
    qputenv("TMPDIR", QFile::encodeName(space.temporaryFolder));
    require(QFileInfo(ResourceFolder::bundledCompressor()).isExecutable(),
            "the bundled compressor is beside the program (build-fuzz/share/vondle/7zz)");
    std::fprintf(stderr, "pipeline: workspace %s\n", root.constData());
    std::atexit(finish);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Workspace& space = workspace();
    ++tally().inputs;
    const QString archive = QDir(space.archiveFolder).filePath(archiveName(data, size));
    {
        QFile file(archive);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "the archive is written");
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString destination = QDir(space.outputFolder).filePath(QStringLiteral("input"));
    QList<ArchiveEntry> entries;
    bool listed = false;
    try {
        entries = engine().list(archive, QString());
        listed = true;
        ++tally().listed;
    } catch (const EngineError& refusal) {
        require(isEngineSentence(refusal), "a refused listing says why in a sentence");
    }
    QString published;
    try {
        published =
            engine().extract(archive, destination, QString(), [](const ArchiveProgress&) {});
    } catch (const EngineError& refusal) {
        require(isEngineSentence(refusal), "a refused unpacking says why in a sentence");
    }
    require(isEmptyFolder(space.temporaryFolder), "no staging is left in the temporary folder");
    const QMap<QByteArray, char> output = treeOf(space.outputFolder);
    if (published.isEmpty()) {
        require(output.isEmpty(), "a refused unpacking leaves nothing beside the destination");
    } else {
        require(published == destination, "the result is published where it was asked");
        require(QDir(space.outputFolder)
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                   QDir::System) == QStringList{QStringLiteral("input")},
                "nothing but the result is left beside it");
        require(listed, "what unpacks also lists");
        checkUnpacked(entries, published);
        ++tally().published;
        QDir(published).removeRecursively();
    }
    require(treeOf(space.archiveFolder).size() == 1, "nothing is written beside the archive");
    QFile::remove(archive);
    return 0;
}
