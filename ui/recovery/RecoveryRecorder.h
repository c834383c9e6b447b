#pragma once

#include "EntryBlockMove.h"
#include "FileIdentity.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class CKnowledgeBase;
class RecoveryJournal;

// Keeps the recovery record of one project while it has unsaved changes: it is told every change of the
// project, starts a record at the first one, flushes the record within a second of a change and syncs it at most
// once a second, compacts it when it has grown past the project's size, and deletes it when the project is
// saved, its changes are given up or it is closed normally. A crash leaves the record for the next start.
//
// A record never depends on what another program does to the project's file: a small project is recorded whole
// at its first change, and a larger one's file is copied beside the journal off the window's thread (recorded
// whole instead when that copy cannot be made or the file is no longer what was loaded or saved).
class RecoveryRecorder : public QObject {
    Q_OBJECT
public:
    // kb is the project, read at every flush; it outlives the recorder. The records go to folder (the user's
    // recovery folder when empty).
    explicit RecoveryRecorder(const CKnowledgeBase& kb, QString folder = {}, QObject* parent = nullptr);
    // Deletes the record: closing a project normally gives its unsaved changes up.
    ~RecoveryRecorder() override;

    // The project is now at its saved point: the file at path as status describes it (loaded or saved), or the
    // defaults of a new project when path is empty. Deletes the record. contentIsFile is false when the file
    // would not give the project back as it is (a save of texts that the file does not keep): records begun at
    // this saved point then start with the whole project.
    void setBase(const QString& path, const std::optional<FileIdentity>& status, const QString& title,
        bool contentIsFile = true);
    // The project's content is no longer its base's (restored, imported): the record carries the whole project.
    void setBaseLost();
    // The project's file is gone: unless the record holds a copy of it, it carries the whole project.
    void fileGone();
    // The changes are saved or given up: deletes the record until the next change. contentIsSavedPoint tells
    // whether the project is at its saved point again; if not (changes given up in a project that stays open),
    // the next record starts with the whole project.
    void discard(bool contentIsSavedPoint = true);

    // A change of the project is about to be made: a record that begins now starts from the project as it is
    // before it, and then takes every part of the change as it is told.
    void changeBegins();
    // The changes, each told after it was made. A record begun by one of them, untold by changeBegins, starts with
    // the whole project as it is after it.
    void fieldChanged(int index, int field);
    void headerChanged();
    void entryInserted(int index);
    void entryRemoved(int index);
    void entriesAppended(int first);
    void lastEntriesRemoved(int count);
    void entriesMoved(const EntryBlockMove& move, bool forward);
    void entriesInserted(int first, int count);
    void entriesRemoved(int first, int count);
    // Anything may have changed: the whole project is recorded.
    void entriesReset();

    // The title that a record begun from now on names the project by.
    void setTitle(const QString& title) { m_strTitle = title; }

    // Writes and syncs what is pending now, as the timer would; false when the record cannot be written. A record
    // that could not be written before is tried again.
    bool flushNow();

    bool isRecording() const { return m_journal != nullptr; }
    // The journal file of the record, or empty.
    QString journalPath() const;
    // True while the project's file is being copied beside the journal.
    bool baseCopyPending() const { return m_copier.joinable() && !m_bCopyDone; }
    // Bytes written to the journal, and of those the ones forced onto the disk; the number of those syncs.
    std::uint64_t writtenSize() const;
    std::uint64_t syncedSize() const;
    int syncCount() const;
    // How long until the recorder's own timer writes and syncs what is pending; empty while nothing is pending.
    std::optional<std::chrono::milliseconds> flushDue() const;

    // The files that make up one record: its name followed by each of these.
    static QStringList recordSuffixes() { return { QStringLiteral(".journal"), QStringLiteral(".base") }; }

    // A change reaches the file at most this long after it was made; syncs are this far apart at least.
    static constexpr int kFlushMs = 1000;
    // A slice of a compaction takes about this long on the window's thread.
    static constexpr std::chrono::milliseconds kCompactionSlice { 4 };
    // A record of a project up to this size starts with the whole project; a larger one copies its file.
    static constexpr std::int64_t kWholeProjectBytes = 1 << 20;

signals:
    // The record could not be written (a full disk, a folder that cannot be made): the project's changes are not
    // protected until a flush succeeds again.
    void recordingFailed(const QString& reason);

private:
    // How the record stands once a change has been told: none could be made, the change is to be recorded after
    // what the record holds, or the record has just begun with the whole project, which holds the change already.
    enum class Begun { Not, BeforeTheChange, WithTheChange };
    Begun begin();
    // Every change goes through here, so that a record that begins with the whole project never also holds the
    // change that began it (replaying it twice would add an entry twice or remove one entry too many).
    template <typename Write> void record(const Write& write);
    void changed();
    void fail(const std::exception& error);
    void startBaseCopy(const std::string& source, const FileIdentity& base);
    void baseCopyDone(unsigned generation, std::optional<std::uint64_t> hash);
    void stopBaseCopy();
    // The compaction in slices: the next slice between the window's events, the sync by another thread, and the
    // new journal taking the old one's place at the flush after it.
    void compactSlice();
    void compactionSynced(unsigned generation, int error);
    void stopCompaction();

    const CKnowledgeBase& m_kb;
    QString m_strFolder;
    QString m_strBasePath;
    std::optional<FileIdentity> m_baseStatus;
    QString m_strTitle;
    // The saved point's content is what its file (or a new project's defaults) gives.
    bool m_bSavedPointIsBase = true;
    // The project's content is the saved point's, and so the record's base.
    bool m_bBaseHeld = true;
    bool m_bFailed = false;
    bool m_bRetrying = false;
    // The record no longer needs the project's file: it holds the whole project or a complete copy of the file.
    bool m_bIndependent = false;
    std::unique_ptr<RecoveryJournal> m_journal;
    QTimer m_flushTimer;
    QTimer m_compactTimer;
    std::jthread m_syncer;
    bool m_bCompactionSynced = false;
    unsigned m_nSyncGeneration = 0;
    std::jthread m_copier;
    bool m_bCopyDone = false;
    unsigned m_nGeneration = 0;
};
