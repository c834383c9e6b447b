/*
 * Makes the program and its project file type known to a freedesktop desktop through files in the
 * user's data folder: a MIME package, a desktop entry and icons. The method files() gives the
 * paths and contents that both registering and unregistering work from, so the two cannot drift
 * apart. Registering compares first and writes what differs, which lets it run at each start at
 * little cost. The desktop's caches are refreshed after the files have changed, since the tools
 * read them. A system-wide entry that starts the same executable makes the user's own files
 * redundant, and they are then removed.
 */
#include "ShellRegistration.h"

#include "AppResource.h"
#include "Artwork.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

// A tool that only refreshes a cache: a missing or failing one is no reason to stop.
void runIfPresent(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(path, arguments);
    // The waits are bounded at 2 seconds for the start and 10 for the end, so a hanging tool
    // delays the caller but cannot block it for good. QProcess kills a tool that still runs when
    // it is destroyed.
    if (process.waitForStarted(2000))
        process.waitForFinished(10000);
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool holds(const QString& path, const QByteArray& content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The sizes are compared first, which spares reading a file that differs in length. A file
    // that is missing or cannot be opened counts as different and so gets written.
    return file.size() == content.size() && file.readAll() == content;
}

bool writeFile(const QString& path, const QByteArray& content)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so the desktop does not
    // meet a half-written entry and a failure keeps the old one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A string value of a desktop entry: the general escapes, applied after the Exec quoting.
QString escapeDesktopString(const QString& value)
{
    // One pass over the input, so the backslashes added here are not escaped again.
    QString out;
    for (QChar c : value) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\t')
            out += u"\\t";
        else if (c == u'\r')
            out += u"\\r";
        else
            out += c;
    }
    return out;
}

// The texts a desktop shows beside the name, in English and Russian.
constexpr const char* kGenericName = "Knowledge base editor";
constexpr const char* kGenericNameRu = "Редактор баз знаний";
constexpr const char* kComment = "Edit the knowledge bases of a rule-based chat bot";
constexpr const char* kCommentRu = "Редактор баз знаний собеседника";
// Each item of a list ends with a semicolon, the last one too. These texts go into the entry
// without escaping, so they must hold no backslash or line break.
constexpr const char* kKeywords = "chat bot;knowledge base;dialogue;orvel;";
constexpr const char* kKeywordsRu = "чат-бот;база знаний;собеседник;диалог;orvel;";
// Put into the XML as it stands, so it must contain no "&" or "<".
constexpr const char* kTypeNameRu = "Проект orvel";

QString mimeIconName()
{
    // Desktops look for a type's icon under the type's name with a dash for the slash, as
    // text-plain for text/plain. The icon's file name and the MIME package both use this result
    // and have to agree.
    return QString::fromLatin1(ShellRegistration::kMimeType).replace(u'/', u'-');
}

} // namespace

ShellRegistration::ShellRegistration(QString dataHome, QString executablePath, QStringList systemDataDirs)
    : m_dataHome(std::move(dataHome))
    , m_executablePath(std::move(executablePath))
    , m_systemDataDirs(std::move(systemDataDirs))
{
}

ShellRegistration ShellRegistration::forCurrentUser()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList systemDataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    // The user's own folder is among the standard locations. Left in the list, it would make the
    // user's entry pass for a system-wide one, and the next registration would delete it.
    systemDataDirs.removeAll(dataHome);
    return ShellRegistration(dataHome, QCoreApplication::applicationFilePath(), systemDataDirs);
}

QList<ShellRegistration::File> ShellRegistration::files() const
{
    QList<File> result { { mimePackagePath(), mimePackage() }, { desktopEntryPath(), desktopEntry() } };
    const QString icons = m_dataHome + u"/icons/hicolor/"_s;
    const QString appIcon = QString::fromLatin1(kDesktopId) + u".png"_s;
    const QString typeIcon = mimeIconName() + u".png"_s;
    for (int size : { 16, 32 }) {
        // arg replaces both places of %1, so 16 gives "16x16/".
        const QString folder = icons + QStringLiteral("%1x%1/").arg(size);
        result.append({ folder + u"apps/"_s + appIcon, pngOf(Artwork::iconImage(IDR_MAINFRAME, size)) });
        result.append({ folder + u"mimetypes/"_s + typeIcon, pngOf(Artwork::iconImage(IDR_PROJECTTYPE, size)) });
    }
    return result;
}

bool ShellRegistration::RegisterShellFileTypes() const
{
    // The user's entry is removed if it starts this executable too; one that starts another copy
    // is left alone and counts as success.
    if (isInstalledSystemWide())
        return !startsThisExecutable(desktopEntryPath()) || UnregisterShellFileTypes();
    bool mimeChanged = false;
    bool desktopChanged = false;
    bool complete = true;
    for (const File& file : files()) {
        // When nothing has changed, each file is skipped here, both flags stay false and no tool
        // is run.
        if (holds(file.path, file.content))
            continue;
        if (!writeFile(file.path, file.content)) {
            complete = false;
            // The first failure ends the writing, but the caches are still refreshed for the files
            // written before it.
            break;
        }
        mimeChanged = mimeChanged || file.path == mimePackagePath();
        desktopChanged = desktopChanged || file.path == desktopEntryPath();
    }
    refreshCaches(mimeChanged, desktopChanged);
    return complete;
}

bool ShellRegistration::UnregisterShellFileTypes() const
{
    bool removed = true;
    bool mimeChanged = false;
    bool desktopChanged = false;
    for (const File& file : files()) {
        QFileInfo info(file.path);
        // exists() follows links and is false for a dangling one, which isSymLink still finds and
        // which has to go as well. A file that is already gone is no failure.
        if (!info.exists() && !info.isSymLink())
            continue;
        if (!QFile::remove(file.path)) {
            removed = false;
            // Unlike registering, this goes on after a failure, to leave as little behind as
            // possible.
            continue;
        }
        mimeChanged = mimeChanged || file.path == mimePackagePath();
        desktopChanged = desktopChanged || file.path == desktopEntryPath();
    }
    refreshCaches(mimeChanged, desktopChanged);
    return removed;
}

QString ShellRegistration::quoteExecArgument(const QString& path)
{
    // Within the quotes four characters need a backslash, and a percent sign is doubled because it
    // would begin a field code such as %F. The path /opt/a$b/5% becomes "/opt/a\$b/5%%", and
    // escapeDesktopString later doubles that backslash.
    QString quoted = QStringLiteral("\"");
    for (QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    quoted += u'"';
    return quoted;
}

bool ShellRegistration::isInstalledSystemWide() const
{
    const QString entryName = u"/applications/"_s + QString::fromLatin1(kDesktopId) + u".desktop"_s;
    // An entry of the same name that starts a different copy of the program does not count.
    for (const QString& folder : m_systemDataDirs) {
        if (startsThisExecutable(folder + entryName))
            return true;
    }
    return false;
}

QString ShellRegistration::execProgram(const QByteArray& desktopEntry)
{
    // Reverses the writing in desktopEntry, last step first. From "/opt/a\\$b" %F in the file, the
    // string escapes leave "/opt/a\$b" %F, and the quoting then leaves /opt/a$b. Without an Exec
    // line the result is empty.
    QString value;
    for (const QString& line : QString::fromUtf8(desktopEntry).split(u'\n')) {
        if (line.startsWith(u"Exec="_s)) {
            value = line.mid(5);
            break;
        }
    }
    // The string escapes of every value first, then the quoting of the Exec arguments.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept. Before an unlisted
        // character it is dropped, which also turns a double backslash into one.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u's' ? u' '
                : next == u'n'        ? u'\n'
                : next == u't'        ? u'\t'
                : next == u'r'        ? u'\r'
                                      : next;
        } else {
            unescaped += value[i];
        }
    }
    QString program;
    if (unescaped.startsWith(u'"')) {
        // Ends at the first quote without a backslash before it, so the arguments after the
        // program are left out.
        for (qsizetype i = 1; i < unescaped.size() && unescaped[i] != u'"'; ++i)
            program += unescaped[i] == u'\\' && i + 1 < unescaped.size() ? unescaped[++i] : unescaped[i];
    } else {
        // An unquoted program ends at the first space.
        program = unescaped.section(u' ', 0, 0);
    }
    return program.replace(u"%%"_s, u"%"_s);
}

bool ShellRegistration::startsThisExecutable(const QString& desktopEntryPath) const
{
    QFile file(desktopEntryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // At most 64 KiB are read, which bounds the work on an unexpectedly large file.
    const QString program = execProgram(file.read(64 * 1024));
    if (program.isEmpty())
        return false;
    const QFileInfo named(program);
    const QFileInfo running(m_executablePath);
    // Equal text is enough even if the file does not exist. Otherwise the canonical paths are
    // compared, so a link to the executable matches; the exists() test is needed because a missing
    // file has an empty canonical path, and two of those would be equal.
    return program == m_executablePath || (named.exists() && named.canonicalFilePath() == running.canonicalFilePath());
}

QString ShellRegistration::mimePackagePath() const
{
    return m_dataHome + u"/mime/packages/"_s + QString::fromLatin1(kDesktopId) + u".xml"_s;
}

QString ShellRegistration::desktopEntryPath() const
{
    // The register and unregister loops compare against this path to tell which cache is affected,
    // so files() must take it from here as well.
    return m_dataHome + u"/applications/"_s + QString::fromLatin1(kDesktopId) + u".desktop"_s;
}

QByteArray ShellRegistration::mimePackage() const
{
    // The result is compared byte for byte with the installed file, so a change to this text
    // replaces that file at the next registration.
    QByteArray xml;
    xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    xml += "  <mime-type type=\"" + QByteArray(kMimeType) + "\">\n";
    xml += "    <comment>" + QByteArray(kTypeName) + "</comment>\n";
    xml += "    <comment xml:lang=\"ru\">" + QByteArray(kTypeNameRu) + "</comment>\n";
    xml += "    <icon name=\"" + mimeIconName().toLatin1() + "\"/>\n";
    xml += "    <glob pattern=\"" + QByteArray(kMimeGlob) + "\"/>\n";
    xml += "  </mime-type>\n";
    xml += "</mime-info>\n";
    return xml;
}

QByteArray ShellRegistration::desktopEntry() const
{
    QString entry;
    entry += u"[Desktop Entry]\n";
    entry += u"Type=Application\n";
    entry += u"Name="_s + escapeDesktopString(QString::fromUtf8(findString(IDR_MAINFRAME))) + u'\n';
    entry += u"GenericName="_s + QString::fromUtf8(kGenericName) + u'\n';
    entry += u"GenericName[ru]="_s + QString::fromUtf8(kGenericNameRu) + u'\n';
    entry += u"Comment="_s + QString::fromUtf8(kComment) + u'\n';
    entry += u"Comment[ru]="_s + QString::fromUtf8(kCommentRu) + u'\n';
    // The quoting comes first and the string escapes go over its result; execProgram relies on
    // this order. %F lets the desktop pass several chosen files to one start.
    entry += u"Exec="_s + escapeDesktopString(quoteExecArgument(m_executablePath)) + u" %F\n"_s;
    entry += u"Icon="_s + QString::fromLatin1(kDesktopId) + u'\n';
    // Ties the entry to the type that the MIME package declares, so the two must name the same
    // one.
    entry += u"MimeType="_s + QString::fromLatin1(kMimeType) + u";\n"_s;
    entry += u"Terminal=false\n";
    entry += u"Categories=Office;\n";
    entry += u"Keywords="_s + QString::fromUtf8(kKeywords) + u'\n';
    entry += u"Keywords[ru]="_s + QString::fromUtf8(kKeywordsRu) + u'\n';
    return entry.toUtf8();
}

void ShellRegistration::refreshCaches(bool mimeChanged, bool desktopChanged) const
{
    if (!m_refreshesCaches)
        return;
    // The tool takes the mime folder itself, not the packages folder below it where the file was
    // written. A change of icons alone sets neither flag and runs neither tool.
    if (mimeChanged)
        runIfPresent(QStringLiteral("update-mime-database"), { m_dataHome + u"/mime"_s });
    if (desktopChanged)
        runIfPresent(QStringLiteral("update-desktop-database"), { m_dataHome + u"/applications"_s });
}
