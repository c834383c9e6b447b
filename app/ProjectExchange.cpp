/*
 * Brings a knowledge base in from an exchange file and writes one out, with the format chosen by
 * extension first in both directions. An import reads and parses the whole file before it asks for
 * a new document, so a refused file leaves no empty window behind. An export builds the complete
 * output in memory before the target is written, so a format that throws leaves an existing file
 * as it was. The class keeps no state; failures of reading, parsing and writing end in a message
 * box that names the file and the reason.
 */
#include "ProjectExchange.h"

#include "AppResource.h"
#include "Application.h"
#include "DocManager.h"
#include "ExchangeFileReader.h"
#include "FileErrorText.h"
#include "KbFormat.h"
#include "KbFormats.h"
#include "MainFrame.h"
#include "OrvelProjectEditorDoc.h"
#include "Prompts.h"
#include "SafeFileWriter.h"
#include "SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>

using namespace Qt::StringLiterals;

namespace {

// The exchange format of the path's extension, or null.
const KbFormat* exchangeFormatOf(const QString& path)
{
    // The project format counts as no exchange format here. A name such as talk.op therefore falls
    // through to the content test on import and to the chosen filter on export.
    const KbFormat* format = KbFormats::byFileName(QFile::encodeName(path).toStdString());
    return format == &KbFormats::projectFile() ? nullptr : format;
}

QString shownName(const QString& path)
{
    return u'«' + QDir::toNativeSeparators(path) + u'»';
}

} // namespace

void ProjectExchange::OnFileImport(DocManager& docManager, QWidget* parent)
{
    Prompts::FileRequest request;
    request.title = QString::fromUtf8(IDS_IMPORT_TITLE);
    request.filters = importFilters();
    request.mustExist = true;
    request.directory = docManager.InitialFolder();
    const QString path = Prompts::instance().openFileName(parent, request);
    // An empty path means that the dialog was cancelled, which needs no message.
    if (path.isEmpty())
        return;

    auto refuse = [&](const QString& reason) {
        Prompts::instance().showMessage(parent, QString::fromUtf8(IDS_IMPORT_FAILED).arg(shownName(path), reason));
    };
    QString error;
    const std::optional<QByteArray> bytes = ExchangeFileReader::readFile(path, error);
    if (!bytes)
        return refuse(error);
    // Recognition by content gets at most the first 256 bytes; a shorter file is passed whole.
    const KbFormat* format = importFormat(path, bytes->left(256));
    if (!format)
        return refuse(QString::fromUtf8(IDS_IMPORT_UNKNOWN_FORMAT));
    std::optional<CKnowledgeBase> imported = ExchangeFileReader::fromBytes(*bytes, *format, error);
    if (!imported)
        return refuse(error);

    // Opened as it stands: the round-trip check marks what a project file would not give back (a line break,
    // a key list without "|"), and the problem panel, its fixes and the save question take it from there.
    auto* document = qobject_cast<COrvelProjectEditorDoc*>(docManager.OnFileNew());
    // Without a new document the parsed content is dropped, and nothing is reported from here.
    if (!document)
        return;
    // The order matters: contentArrived looks at the problems at once, so the content has to be in
    // place before it. The modified flag is set because no project file holds this content yet.
    document->ReplaceContent(std::move(*imported));
    document->SetModifiedFlag(true);
    if (auto* frame = qobject_cast<CMainFrame*>(parent))
        frame->GetProblemsDock().contentArrived(*document);
}

void ProjectExchange::OnFileExport(const COrvelProjectEditorDoc& document, QWidget* parent)
{
    // The dialog writes the chosen filter through the pointer in the request, so this string has
    // to outlive the call.
    QString filter;
    Prompts::FileRequest request;
    request.title = QString::fromUtf8(IDS_EXPORT_TITLE);
    // Just the last extension is cut: the title "talk.v2.op" suggests "talk.v2".
    request.fileName = QFileInfo(document.GetTitle()).completeBaseName();
    request.filters = exportFilters();
    request.selectedFilter = &filter;
    // Beside the project's file, or where the other file dialogs start.
    if (!document.GetPathName().isEmpty())
        request.directory = QFileInfo(document.GetPathName()).absolutePath();
    else if (Application* app = Application::instance())
        request.directory = app->GetDocManager().InitialFolder();
    QString path = Prompts::instance().saveFileName(parent, request);
    if (path.isEmpty())
        return;

    // The extension decides; a name without a known one is written in the chosen filter's format.
    const KbFormat* format = exchangeFormatOf(path);
    if (!format) {
        for (const KbFormat* each : KbFormats::exchange()) {
            if (filter == QString::fromUtf8(each->filter().data(), static_cast<qsizetype>(each->filter().size())))
                format = each;
        }
        // A filter text that matches no format leaves the first one as the default, so the list of
        // exchange formats must not be empty.
        if (!format)
            format = KbFormats::exchange().front();
        // With a chosen format whose extension is csv, "talk" becomes "talk.csv", while "talk.txt"
        // keeps its name and still receives CSV.
        if (QFileInfo(path).suffix().isEmpty())
            path += u'.'
                + QString::fromLatin1(format->extension().data(), static_cast<qsizetype>(format->extension().size()));
    }

    auto refuse = [&](const QString& reason) {
        Prompts::instance().showMessage(parent, QString::fromUtf8(IDS_EXPORT_FAILED).arg(shownName(path), reason));
    };
    try {
        std::ostringstream bytes;
        format->write(document.GetKnowledgeBase(), bytes);
        // Cleared so that an error left by an earlier call is not reported as the reason. A failed
        // write that sets no errno is reported as EACCES.
        errno = 0;
        if (!SafeFileWriter::WriteBytes(QFile::encodeName(path).toStdString(), bytes.str()))
            return refuse(SystemErrorText::reason(errno != 0 ? errno : EACCES));
    } catch (const std::exception& e) {
        return refuse(FileErrorText::reason(e));
    }
}

QStringList ProjectExchange::importFilters()
{
    // Every exchange format's files shown at once come first, so the dialog opens on whatever there is to import.
    QStringList patterns;
    for (const KbFormat* format : KbFormats::exchange())
        patterns.append(u"*."_s
            + QString::fromLatin1(format->extension().data(), static_cast<qsizetype>(format->extension().size())));
    // The patterns share one filter, separated by spaces: the extensions json and csv give "*.json
    // *.csv".
    QStringList filters { QString::fromUtf8(IDS_IMPORT_ALL_FORMATS).arg(patterns.join(u' ')) };
    filters.append(exportFilters());
    filters.append(QString::fromLatin1(FrameworkText::AllFilesFilter));
    return filters;
}

QStringList ProjectExchange::exportFilters()
{
    // OnFileExport compares the dialog's answer with these same texts to find the format, so both
    // places must build them alike.
    QStringList filters;
    for (const KbFormat* format : KbFormats::exchange())
        filters.append(QString::fromUtf8(format->filter().data(), static_cast<qsizetype>(format->filter().size())));
    return filters;
}

const KbFormat* ProjectExchange::importFormat(const QString& path, const QByteArray& head)
{
    // A known extension wins even when the content looks like another format. Otherwise the first
    // format in the list that recognises the beginning is taken, so the order of the list decides
    // between two that both would.
    if (const KbFormat* format = exchangeFormatOf(path))
        return format;
    const std::string_view start(head.constData(), static_cast<std::size_t>(head.size()));
    for (const KbFormat* format : KbFormats::exchange()) {
        if (format->recognises(start))
            return format;
    }
    return nullptr;
}
