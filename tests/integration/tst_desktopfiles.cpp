// The desktop entry, the file managers' menus and their installation for one user. Every menu
// entry is run the way its file manager runs it, against a stand-in `vondle` that records the
// arguments it got, for names that a careless quoting would split or change.

#include "common/TestSupport.h"
#include "integration/DesktopIntegration.h"
#include "integration/ThunarActionMerge.h"
#include "model/AppModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <sys/stat.h>

using namespace vondle;
using namespace vondle::test;

namespace {

// Thunar and Nemo split their command lines with GLib's shell-like parser, which Qt itself links;
// the test uses the very same functions rather than an imitation of them.
class GLibShell {
public:
    GLibShell()
        : m_library(QStringLiteral("glib-2.0"), 0) {
        m_parse = reinterpret_cast<Parse>(m_library.resolve("g_shell_parse_argv"));
        m_quote = reinterpret_cast<Quote>(m_library.resolve("g_shell_quote"));
        m_freeList = reinterpret_cast<FreeList>(m_library.resolve("g_strfreev"));
        m_free = reinterpret_cast<Free>(m_library.resolve("g_free"));
    }

    bool loaded() const { return m_parse && m_quote && m_freeList && m_free; }

    std::optional<QStringList> parse(const QString& commandLine) const {
        char** argv = nullptr;
        if (!m_parse(commandLine.toUtf8().constData(), nullptr, &argv, nullptr))
            return std::nullopt;
        QStringList arguments;
        for (char** argument = argv; *argument; ++argument)
            arguments << QString::fromUtf8(*argument);
        m_freeList(argv);
        return arguments;
    }

    QString quote(const QString& text) const {
        char* quoted = m_quote(text.toUtf8().constData());
        const QString result = QString::fromUtf8(quoted);
        m_free(quoted);
        return result;
    }

private:
    using Parse = int (*)(const char*, int*, char***, void**);
    using Quote = char* (*)(const char*);
    using FreeList = void (*)(char**);
    using Free = void (*)(void*);

    QLibrary m_library;
    Parse m_parse = nullptr;
    Quote m_quote = nullptr;
    FreeList m_freeList = nullptr;
    Free m_free = nullptr;
};

using KeyFile = QMap<QString, QMap<QString, QString>>;

// Groups and raw values of a desktop entry or a Nemo action.
KeyFile readKeyFile(const QString& path) {
    KeyFile groups;
    QString group;
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            groups[group][line.left(equals).trimmed()] = line.mid(equals + 1).trimmed();
    }
    return groups;
}

// A key-file string value as its readers hand it on: \s, \n, \t, \r and \\ unescaped.
QString unescapedValue(const QString& raw) {
    QString value;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != QLatin1Char('\\') || i + 1 == raw.size()) {
            value += raw.at(i);
            continue;
        }
        const QChar next = raw.at(++i);
        if (next == QLatin1Char('s'))
            value += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            value += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            value += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            value += QLatin1Char('\r');
        else
            value += next;
    }
    return value;
}

struct Selection {
    QStringList paths;
    QStringList uris;
};

// The desktop-entry rules for Exec, as launchers and Dolphin apply them: arguments split at
// spaces, double quotes with \" \` \$ \\ inside, and %F/%U standing alone become one argument
// per selected item.
std::optional<QStringList> expandDesktopExec(const QString& exec, const Selection& selection) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                QStringLiteral("\"`$\\").contains(exec.at(i + 1)))
                word += exec.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                word += c;
        } else if (c == QLatin1Char(' ')) {
            if (started)
                words << word;
            word.clear();
            started = false;
        } else if (c == QLatin1Char('"')) {
            quoted = started = true;
        } else {
            word += c;
            started = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (started)
        words << word;

    QStringList arguments;
    for (const QString& w : std::as_const(words)) {
        if (w == QStringLiteral("%F"))
            arguments << selection.paths;
        else if (w == QStringLiteral("%U"))
            arguments << selection.uris;
        else if (w.contains(QRegularExpression(QStringLiteral("%[^%]"))))
            return std::nullopt; // a field code this test does not expect
        else
            arguments << QString(w).replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return arguments;
}

// Nemo pastes the selection into Exec, each item inside the Quote character and separated by a
// space, and splits the result with GLib's parser.
std::optional<QStringList> expandNemoExec(const GLibShell& shell, const QString& exec,
                                          const QString& quote, const Selection& selection) {
    const QString mark = quote == QStringLiteral("double")   ? QStringLiteral("\"")
                         : quote == QStringLiteral("single") ? QStringLiteral("'")
                                                             : QString();
    QStringList pasted;
    for (const QString& uri : selection.uris)
        pasted << mark + uri + mark;
    QString line = exec;
    line.replace(QStringLiteral("%U"), pasted.join(QLatin1Char(' ')));
    return shell.parse(line);
}

// Thunar quotes each path for %F as a shell would and splits the result with GLib's parser.
std::optional<QStringList> expandThunarCommand(const GLibShell& shell, const QString& command,
                                               const Selection& selection) {
    QStringList quoted;
    for (const QString& path : selection.paths)
        quoted << shell.quote(path);
    QString line = command;
    line.replace(QStringLiteral("%F"), quoted.join(QLatin1Char(' ')));
    return shell.parse(line);
}

struct ThunarAction {
    QString uniqueId;
    QString command;
    QString patterns;
    QStringList fileTypes;
};

QList<ThunarAction> readThunarActions(const QString& path) {
    QList<ThunarAction> actions;
    QXmlStreamReader reader(readFile(path));
    ThunarAction current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const QString name = reader.name().toString();
            if (name == QStringLiteral("action"))
                current = ThunarAction{};
            else if (name == QStringLiteral("unique-id"))
                current.uniqueId = reader.readElementText();
            else if (name == QStringLiteral("command"))
                current.command = reader.readElementText();
            else if (name == QStringLiteral("patterns"))
                current.patterns = reader.readElementText();
            else if (name.endsWith(QStringLiteral("-files")) ||
                     name == QStringLiteral("directories"))
                current.fileTypes << name;
        } else if (reader.isEndElement() && reader.name() == QStringLiteral("action")) {
            actions << current;
        }
    }
    if (reader.hasError())
        qWarning("%s: %s", qPrintable(path), qPrintable(reader.errorString()));
    return actions;
}

ThunarAction thunarAction(const QString& path, const QString& uniqueId) {
    for (const ThunarAction& action : readThunarActions(path)) {
        if (action.uniqueId == uniqueId)
            return action;
    }
    return {};
}

QStringList splitList(const QString& value) {
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

ino_t inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The archive names the program unpacks by extension, in both cases: every one of them must
// bring up the extract entries.
const QStringList archiveExtensions = {
    QStringLiteral("zip"), QStringLiteral("7z"),  QStringLiteral("rar"), QStringLiteral("tar"),
    QStringLiteral("gz"),  QStringLiteral("tgz"), QStringLiteral("bz2"), QStringLiteral("tbz2"),
    QStringLiteral("xz"),  QStringLiteral("txz"), QStringLiteral("cab"), QStringLiteral("iso"),
    QStringLiteral("arj"), QStringLiteral("lzh"), QStringLiteral("z"),   QStringLiteral("001")};

} // namespace

class TestDesktopFiles final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void desktopEntriesValidate_data();
    void desktopEntriesValidate();
    void menuEntriesPassEachItemAsOneArgument_data();
    void menuEntriesPassEachItemAsOneArgument();
    void extractEntriesAppearForArchivesOnly_data();
    void extractEntriesAppearForArchivesOnly();
    void entriesListTheMimeTypeOfEveryArchive_data();
    void entriesListTheMimeTypeOfEveryArchive();

    void installPutsEveryFileInPlace();
    void secondInstallRewritesNothing();
    void usersOwnFilesAreLeftAlone_data();
    void usersOwnFilesAreLeftAlone();
    void olderCopiesOfOursAreRewritten();
    void thunarKeepsTheUsersActions();
    void thunarFileThatDoesNotParseIsLeftAlone();
    void thunarMergeIsStable_data();
    void thunarMergeIsStable();
    void programPathsThatCannotBeWrittenAreRefused();
    void programReference_data();
    void programReference();

private:
    struct Installed {
        DesktopIntegration::Setup setup;
        int status = -1;
        QString report;
    };
    Installed install(const QString& root, const QString& program,
                      const QString& sourceFolder = {});
    QString stubIn(const QString& folder);
    QStringList recordedArguments(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& extra = {});
    void addEntryRows(const QString& prefix, const QString& folder, bool userCopies);

    QTemporaryDir m_root;
    QString m_shipped;
    QString m_stubFolder;
    QString m_record;
    Selection m_selection;
    GLibShell m_shell;
    Installed m_installed;
};

void TestDesktopFiles::initTestCase() {
    QVERIFY(m_root.isValid());
    QVERIFY2(m_shell.loaded(), "GLib's shell parser could not be loaded");
    m_shipped = QFileInfo(bundled7zz()).absolutePath() + QStringLiteral("/desktop");
    QVERIFY2(QFileInfo(m_shipped + QStringLiteral("/vondle.desktop")).isFile(),
             qPrintable(m_shipped));

    m_record = m_root.filePath(QStringLiteral("argv"));
    m_stubFolder = m_root.filePath(QStringLiteral("bin"));
    stubIn(m_stubFolder);
    qputenv("PATH", QFile::encodeName(m_stubFolder) + ':' + qgetenv("PATH"));

    const QString items = m_root.filePath(QStringLiteral("items"));
    QDir().mkpath(items);
    const QStringList names = {QStringLiteral("my archive.zip"), QStringLiteral("-rf.7z"),
                               QStringLiteral("压缩 包.tar.gz"), QStringLiteral("line\nbreak.rar"),
                               QStringLiteral("it's \"$HOME\" `x` \\.zip")};
    for (const QString& name : names) {
        const QString path = QDir(items).filePath(name);
        writeFile(path, "x");
        m_selection.paths << path;
        m_selection.uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

    // The user copies start the program by a path that needs every kind of quoting.
    const QString odd = m_root.filePath(QStringLiteral("程序 \"引号\" it's $HOME \\ 反斜杠"));
    m_installed = install(m_root.filePath(QStringLiteral("user")), stubIn(odd));
    QVERIFY2(m_installed.status == 0, qPrintable(m_installed.report));
}

QString TestDesktopFiles::stubIn(const QString& folder) {
    return writeScript(folder + QStringLiteral("/vondle"),
                       QStringLiteral("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"") +
                           m_record + QStringLiteral("\""));
}

TestDesktopFiles::Installed TestDesktopFiles::install(const QString& root, const QString& program,
                                                      const QString& sourceFolder) {
    Installed installed;
    installed.setup = {sourceFolder.isEmpty() ? m_shipped : sourceFolder,
                       root + QStringLiteral("/data"), root + QStringLiteral("/config"), program};
    QTextStream report(&installed.report);
    installed.status = DesktopIntegration::install(installed.setup, report);
    return installed;
}

QStringList TestDesktopFiles::recordedArguments(const QString& program,
                                                const QStringList& arguments,
                                                const QProcessEnvironment& extra) {
    QFile::remove(m_record);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("<%1 did not run>").arg(program)};
    QList<QByteArray> fields = readFile(m_record).split('\0');
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    QStringList recorded;
    for (const QByteArray& field : std::as_const(fields))
        recorded << QString::fromUtf8(field);
    return recorded;
}

void TestDesktopFiles::desktopEntriesValidate_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("shipped") << m_shipped + QStringLiteral("/vondle.desktop");
    QTest::newRow("user copy, quoted program")
        << m_installed.setup.dataHome + QStringLiteral("/applications/vondle.desktop");
}

// desktop-file-validate reads only application entries: Dolphin's Type=Service menus and Nemo's
// [Nemo Action] files are outside its grammar, so they are checked by running them below.
void TestDesktopFiles::desktopEntriesValidate() {
    QFETCH(QString, path);
    const QString validator =
        QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (scripts/setup installs it)");
    const ProcessResult result = runProcess(validator, {path});
    QVERIFY2(result.exitCode == 0 && result.output.trimmed().isEmpty(), result.output.constData());
}

void TestDesktopFiles::addEntryRows(const QString& prefix, const QString& folder, bool userCopies) {
    const QString data = m_installed.setup.dataHome;
    const QString application = userCopies ? data + QStringLiteral("/applications/vondle.desktop")
                                           : folder + QStringLiteral("/vondle.desktop");
    const QString dolphin = userCopies ? data + QStringLiteral("/kio/servicemenus/")
                                       : folder + QStringLiteral("/dolphin/");
    const QString nemo =
        userCopies ? data + QStringLiteral("/nemo/actions/") : folder + QStringLiteral("/nemo/");
    const QString nautilus = userCopies ? data + QStringLiteral("/nautilus/scripts/")
                                        : folder + QStringLiteral("/nautilus/");
    const QString thunar = userCopies
                               ? m_installed.setup.configHome + QStringLiteral("/Thunar/uca.xml")
                               : folder + QStringLiteral("/thunar/uca.xml");
    for (const QString& action : {QStringLiteral("compress"), QStringLiteral("extract")}) {
        const QString option = QStringLiteral("--") + action;
        const QString row = prefix + QLatin1Char(' ') + action;
        QTest::newRow(qPrintable(row + QStringLiteral(", application action")))
            << QStringLiteral("desktop") << application
            << QStringLiteral("Desktop Action ") + action << option;
        QTest::newRow(qPrintable(row + QStringLiteral(", Dolphin")))
            << QStringLiteral("desktop")
            << dolphin + QStringLiteral("vondle-") + action + QStringLiteral(".desktop")
            << QStringLiteral("Desktop Action ") + action << option;
        QTest::newRow(qPrintable(row + QStringLiteral(", Nemo")))
            << QStringLiteral("nemo")
            << nemo + QStringLiteral("vondle-") + action + QStringLiteral(".nemo_action")
            << QStringLiteral("Nemo Action") << option;
        QTest::newRow(qPrintable(row + QStringLiteral(", Thunar")))
            << QStringLiteral("thunar") << thunar << QStringLiteral("vondle-") + action << option;
        const QString script = action == QStringLiteral("compress")
                                   ? QStringLiteral("用 vondle 压缩")
                                   : QStringLiteral("用 vondle 解压到此处");
        QTest::newRow(qPrintable(row + QStringLiteral(", Nautilus")))
            << QStringLiteral("nautilus") << nautilus + script << QString() << option;
        QTest::newRow(qPrintable(row + QStringLiteral(", Nautilus script started by hand")))
            << QStringLiteral("script") << nautilus + script << QString() << option;
    }
}

void TestDesktopFiles::menuEntriesPassEachItemAsOneArgument_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("option");
    addEntryRows(QStringLiteral("shipped"), m_shipped, false);
    addEntryRows(QStringLiteral("user copy"), m_shipped, true);
}

// Names with spaces, a leading dash, Chinese, a line break and shell characters each arrive as
// one argument, unchanged, after "--". The user copies start the program by an absolute path
// that holds quotes, a dollar sign and a backslash.
void TestDesktopFiles::menuEntriesPassEachItemAsOneArgument() {
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, group);
    QFETCH(QString, option);
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    std::optional<QStringList> command;
    QProcessEnvironment environment;
    QStringList items;
    if (kind == QStringLiteral("desktop")) {
        const QString exec =
            unescapedValue(readKeyFile(path).value(group).value(QStringLiteral("Exec")));
        command = expandDesktopExec(exec, m_selection);
        items = exec.contains(QStringLiteral("%F")) ? m_selection.paths : m_selection.uris;
    } else if (kind == QStringLiteral("nemo")) {
        const auto entry = readKeyFile(path).value(group);
        command = expandNemoExec(m_shell, unescapedValue(entry.value(QStringLiteral("Exec"))),
                                 entry.value(QStringLiteral("Quote")), m_selection);
        items = m_selection.uris;
    } else if (kind == QStringLiteral("thunar")) {
        command = expandThunarCommand(m_shell, thunarAction(path, group).command, m_selection);
        items = m_selection.paths;
    } else if (kind == QStringLiteral("script")) {
        // Without the file manager's list the script passes on its own arguments.
        command = QStringList{path} + m_selection.paths;
        items = m_selection.paths;
    } else {
        // Nautilus passes the local paths as arguments too; the script must take the URIs.
        command = QStringList{path} + m_selection.paths;
        environment.insert(QStringLiteral("NAUTILUS_SCRIPT_SELECTED_URIS"),
                           m_selection.uris.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        items = m_selection.uris;
    }
    QVERIFY2(command && !command->isEmpty(), "the command line does not parse");

    const bool userCopy = path.startsWith(m_root.path());
    const QString expectedProgram = userCopy ? m_installed.setup.program : QStringLiteral("vondle");
    const bool script = kind == QStringLiteral("nautilus") || kind == QStringLiteral("script");
    if (!script)
        QCOMPARE(command->first(), expectedProgram);
    const QStringList recorded = recordedArguments(command->first(), command->mid(1), environment);
    QCOMPARE(recorded, QStringList({option, QStringLiteral("--")}) + items);
    if (script && userCopy) {
        // The script started the program by the path written into it, not by PATH.
        QVERIFY(readFile(path).contains("program='"));
    }
}

void TestDesktopFiles::extractEntriesAppearForArchivesOnly_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("archive");
    for (const QString& extension : archiveExtensions) {
        QTest::newRow(qPrintable(extension)) << QStringLiteral("资料.") + extension << true;
        if (extension.toUpper() != extension)
            QTest::newRow(qPrintable(extension.toUpper()))
                << QStringLiteral("资料.") + extension.toUpper() << true;
    }
    QTest::newRow("compressed tar") << QStringLiteral("backup.tar.gz") << true;
    QTest::newRow("first volume") << QStringLiteral("backup.7z.001") << true;
    QTest::newRow("second volume") << QStringLiteral("backup.7z.002") << false;
    QTest::newRow("text") << QStringLiteral("notes.txt") << false;
    QTest::newRow("ends in z without a dot") << QStringLiteral("quiz") << false;
    QTest::newRow("ends in zip without a dot") << QStringLiteral("unzip") << false;
    QTest::newRow("no extension") << QStringLiteral("README") << false;
}

// Nemo and Thunar choose by name; they must agree with the program, which refuses the rest.
void TestDesktopFiles::extractEntriesAppearForArchivesOnly() {
    QFETCH(QString, name);
    QFETCH(bool, archive);
    QCOMPARE(AppModel::isArchive(QStringLiteral("/tmp/") + name), archive);

    const QString nemo = m_shipped + QStringLiteral("/nemo/vondle-extract.nemo_action");
    const QStringList extensions = splitList(
        readKeyFile(nemo).value(QStringLiteral("Nemo Action")).value(QStringLiteral("Extensions")));
    const bool nemoShows = std::any_of(extensions.begin(), extensions.end(), [&](const QString& e) {
        return name.toLower().endsWith(e.toLower());
    });
    QCOMPARE(nemoShows, archive);

    const ThunarAction thunar = thunarAction(m_shipped + QStringLiteral("/thunar/uca.xml"),
                                             QStringLiteral("vondle-extract"));
    const QStringList patterns = splitList(thunar.patterns);
    const bool thunarShows = std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
            .match(name)
            .hasMatch();
    });
    QCOMPARE(thunarShows, archive);
    QCOMPARE(thunar.fileTypes, QStringList{QStringLiteral("other-files")});
}

void TestDesktopFiles::entriesListTheMimeTypeOfEveryArchive_data() {
    QTest::addColumn<QString>("name");
    for (const QString& extension : archiveExtensions) {
        // A ".001" of any kind but 7z has no type of its own: only the name-based menus
        // (Nemo, Thunar, Nautilus) offer it.
        if (extension != QStringLiteral("001"))
            QTest::newRow(qPrintable(extension)) << QStringLiteral("资料.") + extension;
    }
    QTest::newRow("tar.gz") << QStringLiteral("资料.tar.gz");
    QTest::newRow("tar.bz2") << QStringLiteral("资料.tar.bz2");
    QTest::newRow("tar.xz") << QStringLiteral("资料.tar.xz");
    QTest::newRow("tar.Z") << QStringLiteral("资料.tar.Z");
    QTest::newRow("Z") << QStringLiteral("资料.Z");
    QTest::newRow("7z first volume") << QStringLiteral("资料.7z.001");
}

// The application entry and Dolphin's extract menu choose by type: the type the system gives
// every archive name must be listed, by its name or by one of its aliases.
void TestDesktopFiles::entriesListTheMimeTypeOfEveryArchive() {
    QFETCH(QString, name);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    QVERIFY2(!type.isDefault(), qPrintable(name + QStringLiteral(" has no type here")));
    const QStringList names = QStringList{type.name()} + type.aliases();
    const QString application = m_shipped + QStringLiteral("/vondle.desktop");
    const QString dolphin = m_shipped + QStringLiteral("/dolphin/vondle-extract.desktop");
    for (const QString& entry : {application, dolphin}) {
        const QStringList listed = splitList(readKeyFile(entry)
                                                 .value(QStringLiteral("Desktop Entry"))
                                                 .value(QStringLiteral("MimeType")));
        const bool found = std::any_of(names.begin(), names.end(),
                                       [&](const QString& n) { return listed.contains(n); });
        QVERIFY2(found,
                 qPrintable(entry + QStringLiteral(" lacks ") + names.join(QLatin1Char(','))));
    }
}

void TestDesktopFiles::installPutsEveryFileInPlace() {
    const QString data = m_installed.setup.dataHome;
    struct Expected {
        QString target;
        QString source;
        bool executable;
    };
    const QList<Expected> expected = {
        {QStringLiteral("/applications/vondle.desktop"), QStringLiteral("vondle.desktop"), false},
        {QStringLiteral("/icons/hicolor/scalable/apps/vondle.svg"), QStringLiteral("vondle.svg"),
         false},
        {QStringLiteral("/icons/hicolor/48x48/apps/vondle.png"), QStringLiteral("vondle-48.png"),
         false},
        {QStringLiteral("/icons/hicolor/128x128/apps/vondle.png"), QStringLiteral("vondle-128.png"),
         false},
        {QStringLiteral("/kio/servicemenus/vondle-compress.desktop"),
         QStringLiteral("dolphin/vondle-compress.desktop"), true},
        {QStringLiteral("/kio/servicemenus/vondle-extract.desktop"),
         QStringLiteral("dolphin/vondle-extract.desktop"), true},
        {QStringLiteral("/nemo/actions/vondle-compress.nemo_action"),
         QStringLiteral("nemo/vondle-compress.nemo_action"), false},
        {QStringLiteral("/nemo/actions/vondle-extract.nemo_action"),
         QStringLiteral("nemo/vondle-extract.nemo_action"), false},
        {QStringLiteral("/nautilus/scripts/用 vondle 压缩"),
         QStringLiteral("nautilus/用 vondle 压缩"), true},
        {QStringLiteral("/nautilus/scripts/用 vondle 解压到此处"),
         QStringLiteral("nautilus/用 vondle 解压到此处"), true},
    };
    for (const Expected& file : expected) {
        const QString target = data + file.target;
        const QFileInfo info(target);
        QVERIFY2(info.isFile(), qPrintable(target));
        QCOMPARE(info.permissions().testFlag(QFileDevice::ExeOwner), file.executable);
        QVERIFY2(m_installed.report.contains(QStringLiteral("已安装 ") + target),
                 qPrintable(m_installed.report));
        const QByteArray shipped = readFile(m_shipped + QLatin1Char('/') + file.source);
        const QByteArray installed = readFile(target);
        if (file.target.contains(QStringLiteral("/icons/")))
            QCOMPARE(installed, shipped);
        else
            QVERIFY2(installed.contains("X-Vondle-Installed=true"), qPrintable(target));
    }
    const QString thunar = m_installed.setup.configHome + QStringLiteral("/Thunar/uca.xml");
    QCOMPARE(readThunarActions(thunar).size(), 2);
    QVERIFY(m_installed.report.contains(m_installed.setup.program));
}

void TestDesktopFiles::secondInstallRewritesNothing() {
    const QString root = m_root.filePath(QStringLiteral("twice"));
    const Installed first = install(root, QStringLiteral("vondle"));
    QCOMPARE(first.status, 0);
    const auto before = treeFingerprint(root);
    QMap<QString, ino_t> inodes;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        inodes.insert(it.key(), inodeOf(root + QLatin1Char('/') + it.key()));

    const Installed second = install(root, QStringLiteral("vondle"));
    QCOMPARE(second.status, 0);
    QCOMPARE(treeFingerprint(root), before);
    QVERIFY2(!second.report.contains(QStringLiteral("已安装")) &&
                 !second.report.contains(QStringLiteral("已更新")) &&
                 !second.report.contains(QStringLiteral("已合并")),
             qPrintable(second.report));
    QCOMPARE(second.report.count(QStringLiteral("无需改动 ")), 11);
    for (auto it = inodes.cbegin(); it != inodes.cend(); ++it) {
        // The install record and the desktop database are rewritten with the same contents.
        if (it.key().contains(QStringLiteral("Varnholt/")) ||
            it.key().endsWith(QStringLiteral(".cache")))
            continue;
        QVERIFY2(inodeOf(root + QLatin1Char('/') + it.key()) == it.value(), qPrintable(it.key()));
    }
}

void TestDesktopFiles::usersOwnFilesAreLeftAlone_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("link");
    QTest::newRow("application entry")
        << QStringLiteral("data/applications/vondle.desktop") << false;
    QTest::newRow("icon") << QStringLiteral("data/icons/hicolor/48x48/apps/vondle.png") << false;
    QTest::newRow("Dolphin menu") << QStringLiteral("data/kio/servicemenus/vondle-extract.desktop")
                                  << false;
    QTest::newRow("Nautilus script")
        << QStringLiteral("data/nautilus/scripts/用 vondle 压缩") << false;
    QTest::newRow("link to the user's file")
        << QStringLiteral("data/nemo/actions/vondle-compress.nemo_action") << true;
}

void TestDesktopFiles::usersOwnFilesAreLeftAlone() {
    QFETCH(QString, target);
    QFETCH(bool, link);
    QTemporaryDir root;
    const QString path = root.filePath(target);
    const QByteArray own = "[Desktop Entry]\nName=mine\n";
    if (link) {
        writeFile(root.filePath(QStringLiteral("elsewhere")), own);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(QFile::link(root.filePath(QStringLiteral("elsewhere")), path));
    } else {
        writeFile(path, own);
    }

    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    QCOMPARE(readFile(path), own);
    QCOMPARE(QFileInfo(path).isSymLink(), link);
    QVERIFY2(installed.report.contains(QStringLiteral("已跳过 ") + path),
             qPrintable(installed.report));
    QVERIFY(QFileInfo(root.filePath(QStringLiteral("data/applications/vondle.desktop"))).exists());

    // Still the user's on the next run.
    const Installed again = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(readFile(path), own);
    QVERIFY(again.report.contains(QStringLiteral("已跳过 ") + path));
}

void TestDesktopFiles::olderCopiesOfOursAreRewritten() {
    // An older release shipped another icon and another wording.
    const QString older = m_root.filePath(QStringLiteral("older-release"));
    QVERIFY(runProcess(QStringLiteral("cp"), {QStringLiteral("-a"), m_shipped, older}).exitCode ==
            0);
    writeFile(older + QStringLiteral("/vondle-48.png"), "an older picture");
    QByteArray entry = readFile(older + QStringLiteral("/vondle.desktop"));
    entry.replace("GenericName=压缩与解压", "GenericName=旧的说法");
    writeFile(older + QStringLiteral("/vondle.desktop"), entry);

    const QString root = m_root.filePath(QStringLiteral("upgrade"));
    QCOMPARE(install(root, QStringLiteral("vondle"), older).status, 0);
    const Installed current = install(root, QStringLiteral("vondle"));
    QCOMPARE(current.status, 0);
    const QString icon = root + QStringLiteral("/data/icons/hicolor/48x48/apps/vondle.png");
    const QString application = root + QStringLiteral("/data/applications/vondle.desktop");
    QCOMPARE(readFile(icon), readFile(m_shipped + QStringLiteral("/vondle-48.png")));
    QVERIFY(readFile(application).contains("GenericName=压缩与解压"));
    QVERIFY2(current.report.contains(QStringLiteral("已更新 ") + icon) &&
                 current.report.contains(QStringLiteral("已更新 ") + application),
             qPrintable(current.report));

    // Once the user changed our icon, it is theirs.
    writeFile(icon, "the user's own picture");
    const Installed later = install(root, QStringLiteral("vondle"));
    QCOMPARE(readFile(icon), QByteArray("the user's own picture"));
    QVERIFY(later.report.contains(QStringLiteral("已跳过 ") + icon));
}

void TestDesktopFiles::thunarKeepsTheUsersActions() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("config/Thunar/uca.xml"));
    const QByteArray users =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<actions>\n"
        "<action>\n"
        "\t<icon>utilities-terminal</icon>\n"
        "\t<name>在这里打开终端</name>\n"
        "\t<unique-id>1600000000000000-1</unique-id>\n"
        "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
        "\t<description>终端 &amp; 其他</description>\n"
        "\t<patterns>*</patterns>\n"
        "\t<startup-notify/>\n"
        "\t<directories/>\n"
        "</action>\n"
        "<!-- kept by hand -->\n"
        "<action>\n"
        "\t<icon></icon>\n"
        "\t<name>Checksum</name>\n"
        "\t<unique-id>1600000000000000-2</unique-id>\n"
        "\t<command>sha256sum %F</command>\n"
        "\t<description></description>\n"
        "\t<patterns>*</patterns>\n"
        "\t<other-files/>\n"
        "</action>\n"
        // An action of ours from an older release: replaced, not kept beside the new one.
        "<action>\n"
        "\t<icon>vondle</icon>\n"
        "\t<name>旧的压缩</name>\n"
        "\t<unique-id>vondle-compress</unique-id>\n"
        "\t<command>vondle --compress %F</command>\n"
        "\t<patterns>*</patterns>\n"
        "\t<other-files/>\n"
        "</action>\n"
        "</actions>\n";
    writeFile(path, users);
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    const QByteArray merged = readFile(path);
    const qsizetype firstEnd = users.indexOf("</action>\n<action>\n\t<icon>vondle") + 10;
    QVERIFY2(merged.startsWith(users.left(firstEnd)), merged.constData());
    QVERIFY(!merged.contains("旧的压缩"));
    QStringList ids;
    for (const ThunarAction& action : readThunarActions(path))
        ids << action.uniqueId;
    QCOMPARE(ids, QStringList(
                      {QStringLiteral("1600000000000000-1"), QStringLiteral("1600000000000000-2"),
                       QStringLiteral("vondle-compress"), QStringLiteral("vondle-extract")}));
    QCOMPARE(thunarAction(path, QStringLiteral("vondle-compress")).command,
             QStringLiteral("vondle --compress -- %F"));
    QVERIFY2(installed.report.contains(QStringLiteral("保留你自己的 2 个动作")),
             qPrintable(installed.report));
    QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::Permissions());

    const Installed again = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(readFile(path), merged);
    QVERIFY(again.report.contains(QStringLiteral("无需改动 ") + path));
}

void TestDesktopFiles::thunarFileThatDoesNotParseIsLeftAlone() {
    QTemporaryDir root;
    const QString path = root.filePath(QStringLiteral("config/Thunar/uca.xml"));
    const QByteArray broken = "<actions>\n<action>\n<name>half\n</actions>\n";
    writeFile(path, broken);
    const Installed installed = install(root.path(), QStringLiteral("vondle"));
    QCOMPARE(installed.status, 0);
    QCOMPARE(readFile(path), broken);
    QVERIFY2(installed.report.contains(QStringLiteral("已跳过 ") + path),
             qPrintable(installed.report));
}

void TestDesktopFiles::thunarMergeIsStable_data() {
    QTest::addColumn<QString>("users");
    QTest::addColumn<QString>("kept");
    QTest::newRow("self-closing") << QStringLiteral("<actions/>") << QString();
    QTest::newRow("one line") << QStringLiteral(
                                     "<actions><action><unique-id>a</unique-id></action></actions>")
                              << QStringLiteral("<action><unique-id>a</unique-id></action>");
    QTest::newRow("indented") << QStringLiteral(
                                     "<?xml version=\"1.0\"?>\n<actions>\n  <action>\n    "
                                     "<unique-id>b</unique-id>\n  </action>\n  </actions>\n")
                              << QStringLiteral(
                                     "  <action>\n    <unique-id>b</unique-id>\n  </action>\n");
}

void TestDesktopFiles::thunarMergeIsStable() {
    QFETCH(QString, users);
    QFETCH(QString, kept);
    const QString fragment =
        QString::fromUtf8(readFile(m_shipped + QStringLiteral("/thunar/uca.xml")));
    const auto once = ThunarActionMerge::merge(users, fragment);
    QVERIFY(once);
    QVERIFY(once->text.contains(kept));
    QCOMPARE(once->text.count(QStringLiteral("<unique-id>vondle-")), 2);
    const auto twice = ThunarActionMerge::merge(once->text, fragment);
    QVERIFY(twice);
    QCOMPARE(twice->text, once->text);
    QCOMPARE(twice->keptActions, kept.isEmpty() ? 0 : 1);
}

void TestDesktopFiles::programPathsThatCannotBeWrittenAreRefused() {
    QTemporaryDir root;
    const Installed installed = install(root.path(), root.filePath(QStringLiteral("50%/vondle")));
    QCOMPARE(installed.status, 1);
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("data"))));
    QVERIFY(installed.report.contains(QStringLiteral("无法写进菜单")));
}

void TestDesktopFiles::programReference_data() {
    QTest::addColumn<QString>("onPath");
    QTest::addColumn<bool>("plain");
    const QString running = m_root.filePath(QStringLiteral("build/bin/vondle"));
    writeScript(running, QStringLiteral("exit 0"));
    const QString link = m_root.filePath(QStringLiteral("path-link/vondle"));
    QDir().mkpath(QFileInfo(link).absolutePath());
    QFile::link(running, link);
    QTest::newRow("not on PATH") << QString() << false;
    QTest::newRow("this program on PATH") << running << true;
    QTest::newRow("a link to this program on PATH") << link << true;
    QTest::newRow("another vondle on PATH") << m_stubFolder + QStringLiteral("/vondle") << false;
}

void TestDesktopFiles::programReference() {
    QFETCH(QString, onPath);
    QFETCH(bool, plain);
    const QString running = m_root.filePath(QStringLiteral("build/bin/../bin/vondle"));
    const QString reference = DesktopIntegration::programReference(running, onPath);
    QCOMPARE(reference, plain ? QStringLiteral("vondle")
                              : m_root.filePath(QStringLiteral("build/bin/vondle")));
}

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
