/*
 * Keeps a document's modified state, path, title and views in step and runs its save and close
 * commands. Save and Save As meet in DoSave, which settles the target path before OnSaveDocument
 * writes through saveToPath; Close first asks through SaveModified, which can lead into the same
 * DoSave. The modified state joins a flag with the undo stack's clean state, and tellModified
 * reports only real changes of the two together. Load and save steps run inside failureOf, which
 * turns a false result or a standard exception into a reason for the user.
 */
#include "Document.h"

#include "Application.h"
#include "MdiChildWindow.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "DocumentFileError.h"
#include "FrameworkIds.h"
#include "LocalFileName.h"
#include "MdiMainWindow.h"
#include "Prompts.h"
#include "View.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <exception>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QWidget* promptParent()
{
    Application* app = Application::instance();
    return app ? app->GetMainWnd() : nullptr;
}

// The size of the regular file at path, or nothing for anything else, with the reason. The open does not wait: a
// pipe without a writer would otherwise hang the editor, and a device such as /dev/zero is no document.
std::optional<qint64> regularFileSize(const QString& path, QString& reason)
{
    const int fd = ::open(LocalFileName::encode(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket opens with "no such device": it is simply no file.
        reason = errno == ENXIO ? QString::fromUtf8(FrameworkText::NotAFileReason)
                                : DocumentFileError::systemReason(errno);
        return std::nullopt;
    }
    struct stat status { };
    const bool known = ::fstat(fd, &status) == 0;
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!known)
        reason = DocumentFileError::systemReason(error);
    else if (S_ISDIR(status.st_mode))
        reason = DocumentFileError::systemReason(EISDIR);
    else if (!S_ISREG(status.st_mode))
        reason = QString::fromUtf8(FrameworkText::NotAFileReason);
    if (!known || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<qint64>(status.st_size);
}

// A file that its permission bits keep from being written is read-only here, also for root, who could write it.
bool canWriteFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray bytes = LocalFileName::encode(path);
    struct stat status { };
    // A missing file counts as writable, so Save keeps its path and tries to create it there. Any
    // other stat error, such as a directory that may not be searched, counts as not writable.
    if (::stat(bytes.constData(), &status) != 0)
        return errno == ENOENT;
    if (::access(bytes.constData(), W_OK) != 0)
        return false;
    // For root, access grants writing whatever the mode says, so the owner's write bit decides:
    // mode 0444 has it clear and gives false. Other users were already judged by access.
    return ::geteuid() != 0 || (status.st_mode & S_IWUSR) != 0;
}

// Runs a load or save step: nothing when it succeeded, else why it failed (empty when nobody said).
template <typename Step> std::optional<QString> failureOf(Step step)
{
    try {
        if (step())
            return std::nullopt;
        // An empty string is still a present value, so callers take it as a failure; the message
        // then just has no reason line.
        return QString();
    } catch (const DocumentFileError& error) {
        // Must stand before the std::exception handler, which would also catch this type and leave
        // only the what() text.
        return error.reason();
    } catch (const std::bad_alloc&) {
        return DocumentFileError::systemReason(ENOMEM);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
}

void reportFailure(const char* firstLine, const QString& path, const QString& reason)
{
    Prompts::instance().showMessage(
        promptParent(), Document::FileFailureMessage(QString::fromLatin1(firstLine), path, reason));
}

} // namespace

Document::Document()
{
    addCommand(ID_FILE_SAVE, [this] { OnFileSave(); });
    addCommand(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
    addCommand(ID_FILE_CLOSE, [this] { OnFileClose(); });
    // Undoing back to the saved point, or moving away from it, thus updates the modified mark
    // without a call to SetModifiedFlag.
    connect(&m_undoStack, &QUndoStack::cleanChanged, this, &Document::tellModified);
}

Document::~Document()
{
    // The history goes after this body: clearing it must not reach a document that is half destroyed.
    disconnect(&m_undoStack, nullptr, this, nullptr);
}

bool Document::IsModified() const
{
    return m_modified || !m_undoStack.isClean();
}

void Document::SetModifiedFlag(bool modified)
{
    m_modified = modified;
    // This may emit cleanChanged and so run tellModified at once, with the flag already cleared.
    // The call below is still needed when the stack was clean before and only the flag changed.
    if (!modified)
        m_undoStack.setClean();
    tellModified();
}

QUndoStack& Document::GetUndoStack()
{
    return m_undoStack;
}

void Document::tellModified()
{
    const bool modified = IsModified();
    if (m_toldModified == modified)
        return;
    // Stored before anyone is told, so a nested call from a listener compares with the new state.
    // Setting the flag while the history is already away from its saved point tells nothing.
    m_toldModified = modified;
    for (View* view : std::as_const(m_views)) {
        if (MdiChildWindow* frame = view->GetParentFrame())
            frame->setWindowModified(modified);
    }
    emit modifiedChanged(modified);
}

const QString& Document::GetPathName() const
{
    return m_pathName;
}

void Document::SetPathName(const QString& path)
{
    // A relative path is resolved against the current directory now, so a later directory change
    // does not move the document.
    m_pathName = QFileInfo(path).absoluteFilePath();
    SetTitle(QFileInfo(m_pathName).fileName());
}

const QString& Document::GetTitle() const
{
    return m_title;
}

void Document::SetTitle(const QString& title)
{
    if (m_title == title)
        return;
    m_title = title;
    UpdateFrameCounts();
    emit titleChanged(title);
}

DocTemplate* Document::GetDocTemplate() const
{
    return m_template;
}

const QList<View*>& Document::GetViews() const
{
    return m_views;
}

bool Document::OnNewDocument()
{
    SetModifiedFlag(false);
    return true;
}

bool Document::OnOpenDocument(const QString& path)
{
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    QString failure;
    // Checked before loading, so a directory, pipe or device never reaches loadFromPath.
    const std::optional<qint64> size = regularFileSize(path, failure);
    if (!size) {
        reportFailure(FrameworkText::FailedToOpenDocument, fullPath, failure);
        return false;
    }

    // An empty file is not read at all: the document keeps the state it was constructed with.
    if (*size > 0) {
        if (const std::optional<QString> reason = failureOf([&] { return loadFromPath(path); })) {
            reportFailure(FrameworkText::FailedToOpenDocument, fullPath, *reason);
            return false;
        }
    }
    // Loading may have set the flag or pushed undo steps; the loaded state becomes the saved
    // point.
    SetModifiedFlag(false);
    return true;
}

bool Document::OnSaveDocument(const QString& path)
{
    if (const std::optional<QString> reason = failureOf([&] { return saveToPath(path); })) {
        reportFailure(FrameworkText::FailedToSaveDocument, QFileInfo(path).absoluteFilePath(), *reason);
        return false;
    }
    // Reached only after a successful write. The path is left alone here; DoSave sets it.
    SetModifiedFlag(false);
    return true;
}

QString Document::FileFailureMessage(const QString& firstLine, const QString& path, const QString& reason)
{
    QStringList lines { firstLine };
    if (!path.isEmpty())
        lines.append(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        lines.append(reason);
    return lines.join(QLatin1Char('\n'));
}

bool Document::SaveModified()
{
    if (!IsModified())
        return true;
    const QString name = m_pathName.isEmpty() ? m_title : QFileInfo(m_pathName).fileName();
    const QString question = QString::fromLatin1(FrameworkText::AskToSave).arg(name);
    switch (Prompts::instance().askSaveChanges(promptParent(), question)) {
    case Prompts::Answer::Yes: {
        // A file that cannot be written to any more is saved under a new name, as Save would do.
        return DoSave(canWriteFile(m_pathName) ? m_pathName : QString());
    }
    case Prompts::Answer::No:
        return true;
    // Anything but Yes or No keeps the document open, as does a Yes whose save fails.
    default:
        return false;
    }
}

bool Document::prepareSave()
{
    return true;
}

bool Document::DoSave(const QString& path)
{
    if (!prepareSave())
        return false;
    QString target = path;
    if (!target.isEmpty()) {
        // Only a path handed in is checked; one chosen in the dialog below goes straight to
        // writing. SaveAs empties the target, which leads into that dialog.
        switch (checkSaveTarget(target)) {
        case SaveCheck::Write:
            break;
        case SaveCheck::SaveAs:
            target.clear();
            break;
        case SaveCheck::Cancel:
            return false;
        }
    }
    if (target.isEmpty()) {
        QString suggested = m_pathName;
        if (suggested.isEmpty()) {
            suggested = m_title;
            const QString ext = m_template ? m_template->GetDocString(DocTemplate::filterExt) : QString();
            // A title "Draft1" with the extension ".abc" suggests "Draft1.abc"; a title already
            // ending in ".abc" stays as it is. The comparison is case-sensitive.
            if (!ext.isEmpty() && !suggested.endsWith(ext))
                suggested += ext;
        }
        Application* app = Application::instance();
        // Stands in when there is no application object, so the file name can still be asked for.
        const DocManager fallback;
        const DocManager& manager = app ? app->GetDocManager() : fallback;
        target
            = manager.DoPromptFileName(QString::fromLatin1(FrameworkText::SaveAsTitle), suggested, false, m_template);
        if (target.isEmpty())
            return false;
    }
    if (!OnSaveDocument(target))
        return false;
    // Comes after the write, so a failed Save As leaves the old path and title. The recent file
    // list below then gets the absolute path.
    SetPathName(target);
    if (Application* app = Application::instance())
        app->AddToRecentFileList(m_pathName);
    return true;
}

Document::SaveCheck Document::checkSaveTarget(const QString&)
{
    return SaveCheck::Write;
}

void Document::OnCloseDocument()
{
    if (m_closing)
        return;
    // Set before the windows close, so a call that comes back here while they do returns at once.
    m_closing = true;
    // Iterates over a copy, because closing a window may take views out of m_views.
    const QList<View*> views = m_views;
    for (View* view : views) {
        if (MdiChildWindow* frame = view->GetParentFrame())
            frame->close();
    }
    m_views.clear();
    // Both branches delete later, not now: OnFileClose and the code that called it are still
    // running on this object.
    if (m_template)
        m_template->RemoveDocument(this);
    else
        deleteLater();
}

void Document::UpdateFrameCounts()
{
    // Windows are counted, not views: two views in one frame give one entry. A single window gets
    // number 0, while two get 1 and 2.
    QList<MdiChildWindow*> frames;
    for (View* view : std::as_const(m_views)) {
        MdiChildWindow* frame = view->GetParentFrame();
        if (frame && !frames.contains(frame))
            frames.append(frame);
    }
    for (int i = 0; i < frames.size(); ++i)
        frames[i]->OnUpdateFrameTitle(frames.size() > 1 ? i + 1 : 0);
}

void Document::attachTemplate(DocTemplate* docTemplate)
{
    m_template = docTemplate;
}

void Document::addView(View* view)
{
    if (!m_views.contains(view))
        m_views.append(view);
}

void Document::removeView(View* view)
{
    m_views.removeAll(view);
}

void Document::OnFileSave()
{
    // A never-saved document has an empty path, which canWriteFile refuses, so Save turns into
    // Save As. A read-only file takes the same way.
    DoSave(canWriteFile(m_pathName) ? m_pathName : QString());
}

void Document::OnFileSaveAs()
{
    DoSave(QString());
}

void Document::OnFileClose()
{
    if (!SaveModified())
        return;
    OnCloseDocument();
}
