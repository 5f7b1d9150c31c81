// The desktop entry, the file managers' menus and their installation for one user. Every menu
// entry is run the way its file manager runs it, against a stand-in `vondle` that records the
// arguments it got, for names that a careless quoting would split or change.

#include "common/DesktopFilesFixture.h"
#include "common/TestSupport.h"
#include "model/AppModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <optional>

using namespace vondle;
using namespace vondle::test;

namespace {

// Thunar and Nemo split their command lines with GLib's shell-like parser, which Qt itself links;
// the test uses the very same functions rather than an imitation of them.
class GLibShell {
public:
    // The version number 0 makes QLibrary load the library's .so.0 file. A symbol that cannot be
    // resolved leaves its pointer null, which loaded() reports and initTestCase checks before any
    // call through the pointers.
    GLibShell()
        : m_library(QStringLiteral("glib-2.0"), 0) {
        m_parse = reinterpret_cast<Parse>(m_library.resolve("g_shell_parse_argv"));
        m_quote = reinterpret_cast<Quote>(m_library.resolve("g_shell_quote"));
        m_freeList = reinterpret_cast<FreeList>(m_library.resolve("g_strfreev"));
        m_free = reinterpret_cast<Free>(m_library.resolve("g_free"));
    }

    bool loaded() const { return m_parse && m_quote && m_freeList && m_free; }

    // g_shell_parse_argv returns false for a line it cannot split, such as one with an unbalanced
    // quote, and this becomes nullopt. Otherwise its NULL-terminated array is copied into a
    // QStringList and then freed with g_strfreev. The argument count and the error are not
    // requested.
    std::optional<QStringList> parse(const QString& commandLine) const {
        char** argv = nullptr;
        // The UTF-8 temporary lives until the end of the full expression, so the pointer stays
        // valid for the whole call.
        if (!m_parse(commandLine.toUtf8().constData(), nullptr, &argv, nullptr))
            return std::nullopt;
        QStringList arguments;
        for (char** argument = argv; *argument; ++argument)
            arguments << QString::fromUtf8(*argument);
        m_freeList(argv);
        return arguments;
    }

    // g_shell_quote returns a newly allocated string, which is converted first and only then
    // released with g_free.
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
    // Lines before any group header land in the group "". Keys and values are trimmed, but escapes
    // are left in place. A later duplicate key overwrites an earlier one, and a line starting with
    // '=' is ignored because its equals sign is at index 0.
    KeyFile groups;
    QString group;
    const QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[Desktop Action extract]" gives the group "Desktop Action extract".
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
    // For example, the raw text a\sb becomes "a b", and a doubled backslash becomes one backslash.
    // A backslash before any other character is dropped and the character is kept. A backslash at
    // the very end is kept as it is.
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

// Parallel lists in the same order: item i's local path and its URI.
struct Selection {
    QStringList paths;
    QStringList uris;
};

// The desktop-entry rules for Exec, as launchers and Dolphin apply them: arguments split at
// spaces, double quotes with \" \` \$ \\ inside, and %F/%U standing alone become one argument
// per selected item; %u stands for the first item alone (a launcher starts one program for each).
std::optional<QStringList> expandDesktopExec(const QString& exec, const Selection& selection) {
    // "started" marks a word as begun even when it is empty, so a pair of empty quotes yields an
    // empty argument, while runs of spaces yield nothing. For example, Exec=vondle --extract -- %F
    // with two selected items gives vondle, --extract, --, path1, path2. An unterminated quote or
    // an unexpected field code returns nullopt.
    QStringList words;
    QString word;
    bool quoted = false;
    bool started = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // Inside quotes a backslash escapes only ", `, $ and itself; before any other
            // character both the backslash and that character are kept.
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
    // An open quote at the end means the Exec value is malformed.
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
        else if (w == QStringLiteral("%u"))
            arguments << selection.uris.first();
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
    // The Quote key may be "double" or "single"; any other value pastes the URIs bare.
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
    // g_shell_quote makes each path one shell word, whatever characters it holds, before every %F
    // is replaced.
    for (const QString& path : selection.paths)
        quoted << shell.quote(path);
    QString line = command;
    line.replace(QStringLiteral("%F"), quoted.join(QLatin1Char(' ')));
    return shell.parse(line);
}

QStringList splitList(const QString& value) {
    // Empty parts are dropped, so "zip;7z;" gives just zip and 7z.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The archive names the program unpacks by extension, in both cases: every one of them must
// bring up the extract entries.
const QStringList archiveExtensions = {
    QStringLiteral("zip"), QStringLiteral("7z"),   QStringLiteral("rar"), QStringLiteral("tar"),
    QStringLiteral("gz"),  QStringLiteral("tgz"),  QStringLiteral("bz2"), QStringLiteral("tbz2"),
    QStringLiteral("xz"),  QStringLiteral("txz"),  QStringLiteral("cab"), QStringLiteral("iso"),
    QStringLiteral("arj"), QStringLiteral("lzh"),  QStringLiteral("z"),   QStringLiteral("001"),
    QStringLiteral("tbz"), QStringLiteral("tb2"),  QStringLiteral("zst"), QStringLiteral("tzst"),
    QStringLiteral("taz"), QStringLiteral("lzma"), QStringLiteral("lz"),  QStringLiteral("tlz"),
    QStringLiteral("cpio")};

} // namespace

// The fixture, inherited privately, supplies m_root, m_shipped, m_installed and m_record, along
// with prepareProgram, thunarAction and the file helpers used below.
class TestDesktopFiles final : public QObject, private DesktopFilesFixture {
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

private:
    // Runs a program and returns the arguments it recorded in m_record, or a single marker string
    // if it failed to run.
    QStringList recordedArguments(const QString& program, const QStringList& arguments,
                                  const QProcessEnvironment& extra = {});
    // Adds the data rows for one set of entry files, either the shipped ones or the copies
    // installed for the user.
    void addEntryRows(const QString& prefix, const QString& folder, bool userCopies);

    // Filled once in initTestCase and shared by every data row.
    Selection m_selection;
    // Loaded when the test object is built; initTestCase fails the whole case if any of its
    // functions is missing.
    GLibShell m_shell;
};

void TestDesktopFiles::initTestCase() {
    // Stops before any row can call through a null GLib function pointer.
    QVERIFY2(m_shell.loaded(), "GLib's shell parser could not be loaded");
    prepareProgram();

    const QString items = m_root.filePath(QStringLiteral("items"));
    QDir().mkpath(items);
    // Each name breaks a different kind of careless quoting: a space, a leading dash, Chinese with
    // a space, a line break, and quotes with a dollar sign, backticks and a backslash.
    const QStringList names = {QStringLiteral("my archive.zip"), QStringLiteral("-rf.7z"),
                               QStringLiteral("压缩 包.tar.gz"), QStringLiteral("line\nbreak.rar"),
                               QStringLiteral("it's \"$HOME\" `x` \\.zip")};
    for (const QString& name : names) {
        const QString path = QDir(items).filePath(name);
        writeFile(path, "x");
        m_selection.paths << path;
        // FullyEncoded percent-encodes the space, the line break and the non-ASCII characters, so
        // each URI holds none of them.
        m_selection.uris << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
}

QStringList TestDesktopFiles::recordedArguments(const QString& program,
                                                const QStringList& arguments,
                                                const QProcessEnvironment& extra) {
    // Removing the old record first means a program that never ran cannot leave the previous row's
    // arguments behind.
    QFile::remove(m_record);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The extra variables, such as the Nautilus selection, override or add to the inherited
    // environment.
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // A timeout or a non-zero exit yields a one-element marker list, which can never equal the
    // expected arguments.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {QStringLiteral("<%1 did not run>").arg(program)};
    // The record separates arguments with NUL, so arguments holding line breaks survive. The
    // trailing separator leaves an empty last field, which is removed.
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
    // Both the shipped entry and the installed user copy, whose Exec holds a quoted program path,
    // must pass the validator.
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
    // A missing validator fails the row instead of skipping it.
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate is missing (scripts/setup installs it)");
    const ProcessResult result = runProcess(validator, {path});
    // Warnings count as failures too: the output must be empty, not just the exit code zero.
    QVERIFY2(result.exitCode == 0 && result.output.trimmed().isEmpty(), result.output.constData());
}

// For each of compress and extract this adds six rows: application action, Dolphin, Nemo, Thunar,
// the Nautilus script, and that script started by hand. A final preview row makes 13 rows per
// call. With userCopies set, every path comes from the installed data and config homes and
// "folder" is not used.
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
        // Row columns are kind, file path, group (or Thunar action name) and the option the
        // program must receive.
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
        // Nautilus scripts have no group; the empty string fills the column.
        QTest::newRow(qPrintable(row + QStringLiteral(", Nautilus")))
            << QStringLiteral("nautilus") << nautilus + script << QString() << option;
        QTest::newRow(qPrintable(row + QStringLiteral(", Nautilus script started by hand")))
            << QStringLiteral("script") << nautilus + script << QString() << option;
    }
    QTest::newRow(qPrintable(prefix + QStringLiteral(" preview, application action")))
        << QStringLiteral("desktop") << application << QStringLiteral("Desktop Action preview")
        << QStringLiteral("--preview");
}

void TestDesktopFiles::menuEntriesPassEachItemAsOneArgument_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("option");
    // The shipped files and the user copies each get a full set of rows.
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
    // A missing entry file fails here with its path, rather than later as an empty command.
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    std::optional<QStringList> command;
    QProcessEnvironment environment;
    QStringList items;
    if (kind == QStringLiteral("desktop")) {
        // Exec is unescaped as a key-file reader would hand it on, and only then split by the
        // desktop-entry rules.
        const QString exec =
            unescapedValue(readKeyFile(path).value(group).value(QStringLiteral("Exec")));
        command = expandDesktopExec(exec, m_selection);
        // %F expects the local paths and otherwise URIs are expected. With %u only the first URI
        // arrives, because a launcher starts one program per item.
        items = exec.contains(QStringLiteral("%F")) ? m_selection.paths : m_selection.uris;
        if (exec.contains(QStringLiteral("%u")))
            items = m_selection.uris.mid(0, 1);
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
        // The variable lists one URI per line, ending with a line break.
        environment.insert(QStringLiteral("NAUTILUS_SCRIPT_SELECTED_URIS"),
                           m_selection.uris.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        items = m_selection.uris;
    }
    QVERIFY2(command && !command->isEmpty(), "the command line does not parse");

    // A row counts as a user copy when its file lies under m_root; those entries must start the
    // installed program by its full path, while shipped ones call plain vondle.
    const bool userCopy = path.startsWith(m_root.path());
    const QString expectedProgram = userCopy ? m_installed.setup.program : QStringLiteral("vondle");
    const bool script = kind == QStringLiteral("nautilus") || kind == QStringLiteral("script");
    // A script's first word is the script itself, so the program's name can be checked only for
    // the other kinds.
    if (!script)
        QCOMPARE(command->first(), expectedProgram);
    const QStringList recorded = recordedArguments(command->first(), command->mid(1), environment);
    // The program must receive the option, then "--", then each item unchanged and in selection
    // order.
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
        // Extensions such as "001" are the same in capitals, so they get no second row with a
        // duplicate name.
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
    // The program's own isArchive sets the expectation, and both menus below must agree with it
    // for every name.
    QCOMPARE(AppModel::isArchive(QStringLiteral("/tmp/") + name), archive);

    const QString nemo = m_shipped + QStringLiteral("/nemo/vondle-extract.nemo_action");
    const QStringList extensions = splitList(
        readKeyFile(nemo).value(QStringLiteral("Nemo Action")).value(QStringLiteral("Extensions")));
    // The match is a case-insensitive suffix test with no dot added. A listed extension without
    // its own dot, such as "z", would therefore match "quiz" and fail that row.
    const bool nemoShows = std::any_of(extensions.begin(), extensions.end(), [&](const QString& e) {
        return name.toLower().endsWith(e.toLower());
    });
    QCOMPARE(nemoShows, archive);

    const ThunarAction thunar = thunarAction(m_shipped + QStringLiteral("/thunar/uca.xml"),
                                             QStringLiteral("vondle-extract"));
    const QStringList patterns = splitList(thunar.patterns);
    // wildcardToRegularExpression anchors each pattern to the whole name, and the match is
    // case-sensitive, so the upper-case rows pass only if a pattern covers them as written.
    const bool thunarShows = std::any_of(patterns.begin(), patterns.end(), [&](const QString& p) {
        return QRegularExpression(QRegularExpression::wildcardToRegularExpression(p))
            .match(name)
            .hasMatch();
    });
    QCOMPARE(thunarShows, archive);
    // The action must be offered for plain files only, listed exactly as other-files.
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
    QTest::newRow("tar.zst") << QStringLiteral("资料.tar.zst");
    QTest::newRow("tar.lz") << QStringLiteral("资料.tar.lz");
    QTest::newRow("tar.lzma") << QStringLiteral("资料.tar.lzma");
    QTest::newRow("cpio.gz") << QStringLiteral("资料.cpio.gz");
    QTest::newRow("Z") << QStringLiteral("资料.Z");
    QTest::newRow("7z first volume") << QStringLiteral("资料.7z.001");
}

// The application entry and Dolphin's extract menu choose by type: the type the system gives
// every archive name must be listed, by its name or by one of its aliases.

void TestDesktopFiles::entriesListTheMimeTypeOfEveryArchive() {
    QFETCH(QString, name);
    // MatchExtension looks only at the name, so no file needs to exist.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // A default type means the system knows no type for this name, so there would be nothing to
    // look for in the entries.
    QVERIFY2(!type.isDefault(), qPrintable(name + QStringLiteral(" has no type here")));
    // An entry may list the canonical name or any alias; one of them is enough.
    const QStringList names = QStringList{type.name()} + type.aliases();
    const QString application = m_shipped + QStringLiteral("/vondle.desktop");
    const QString dolphin = m_shipped + QStringLiteral("/dolphin/vondle-extract.desktop");
    // Both the application entry and Dolphin's extract menu must list the type.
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

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "tst_desktopfiles.moc"
